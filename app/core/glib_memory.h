#pragma once

// An owner for memory that GLib, or a library over it, hands over to be released with g_free.

#include <glib.h>
#include <memory>

namespace lumvexa {

struct GFree {
    void operator()(gpointer memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<char, GFree>;

} // namespace lumvexa
