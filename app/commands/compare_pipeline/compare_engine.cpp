/*
 * Each call makes a separate engine with its own caches and generation.
 */
#include "commands/compare_pipeline/compare_engine.h"

namespace lumvexa {

std::shared_ptr<CompareEngine> make_compare_engine()
{
    return std::make_shared<CompareEngine>();
}

} // namespace lumvexa
