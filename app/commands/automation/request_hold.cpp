#include "commands/automation/request_hold.h"

#include "core/files.h"
#include "core/json.h"
#include "core/json_text.h"

#include <unistd.h>

namespace lumvexa {

AutomationHold automation_hold(bool pages_wait_for_reload, bool terms_accepted)
{
    if (pages_wait_for_reload)
        return AutomationHold::Reload;
    if (!terms_accepted)
        return AutomationHold::Terms;
    return AutomationHold::Queued;
}

std::optional<std::filesystem::path> automation_held_path_for(std::filesystem::path const& ack_path)
{
    constexpr std::string_view ACK_SUFFIX = ".ack.json";
    std::string const name = ack_path.filename().string();
    if (name.size() <= ACK_SUFFIX.size() || !name.ends_with(ACK_SUFFIX))
        return std::nullopt;
    return ack_path.parent_path() / (name.substr(0, name.size() - ACK_SUFFIX.size()) + ".held");
}

void record_automation_hold(std::filesystem::path const& ack_path, std::optional<AutomationHold> hold)
{
    auto const held = automation_held_path_for(ack_path);
    if (!held)
        return;
    if (!hold) {
        ::unlink(held->c_str());
        return;
    }
    Json status = Json::object();
    status["held"] = std::string(enum_text(*hold));
    // The tool trusts the status only while this process lives: one that ended abnormally answers
    // nothing more.
    status["pid"] = ::getpid();
    (void)write_file_atomic(*held, json_text(status, JsonLayout::Compact), Flush::No, ".held.tmp");
}

} // namespace lumvexa
