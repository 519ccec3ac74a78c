/*
 * Defines the version text as a compile-time constant, ready before any start-up code runs.
 */
#include "core/product.h"

namespace lumvexa {

constinit std::string_view const PRODUCT_VERSION = LUMVEXA_VERSION;

} // namespace lumvexa
