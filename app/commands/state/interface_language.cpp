#include "commands/state/interface_language.h"

#include "commands/state/app_state.h"

namespace lumvexa {

InterfaceLanguage interface_language(std::string_view language_mode, std::span<std::string const> system_tags)
{
    return interface_language_named(language_mode).value_or(interface_language_of_tags(system_tags));
}

InterfaceLanguage current_interface_language()
{
    return interface_language(read_app_state_file().language_mode, system_language_tags());
}

} // namespace lumvexa
