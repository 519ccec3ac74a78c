#pragma once

// The parts the host assembles the application from.

#include <string>

namespace lumvexa {

struct App;

// The shared state objects of App, in their order. Owners that are not built yet leave their slot empty.
void create_shared_state(App& app);

// The files pages may read through the asset scheme: supported image files only.
[[nodiscard]] bool is_servable_asset(std::string const& path);

} // namespace lumvexa
