#pragma once

// Owners for GLib handles: every C handle has exactly one owner that releases it.

#include "core/glib_memory.h"

#include <glib-object.h>
#include <memory>

namespace lumvexa::host {

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template<typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

} // namespace lumvexa::host
