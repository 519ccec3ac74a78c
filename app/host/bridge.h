#pragma once

// The command bridge between a page and the native side. Every window gets its own user content
// manager carrying its label: a reply-capable script message handler "lumvexa" and, at document
// start, the shim that defines `window.lumvexaHost` (label, the user's languages, invoke, listen,
// emitTo, ready). Events that reach a page before it says it has set up its listeners (ready) wait
// in the shim until then and come in order.

#include "core/json.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <webkit2/webkit2.h>

namespace lumvexa {
struct App;
class Reply;
} // namespace lumvexa

namespace lumvexa::host {

class Bridge {
public:
    // Delivers an event from one page to the window `target` (emitTo).
    using EventRouter = std::function<void(std::string const& target, std::string const& event, std::string const& payload_json)>;

    // A call the host answers itself (a desktop facility such as the file chooser), looked up by
    // name before the command table. Main thread.
    using HostCall = std::function<void(Json const& args, std::string const& label, Reply& reply)>;

    Bridge(App& app, EventRouter router);
    Bridge(Bridge const&) = delete;
    Bridge& operator=(Bridge const&) = delete;

    void add_host_call(std::string name, HostCall call) { m_host_calls.insert_or_assign(std::move(name), std::move(call)); }

    // The shim of a page in the window `label`.
    [[nodiscard]] static std::string page_script(std::string const& label);

    // A new content manager for the window `label`, with the shim and the handler. Main thread.
    [[nodiscard]] WebKitUserContentManager* create_content_manager(std::string const& label);

    // Hands an event to the shim of the page in `view`, which passes it on to the page's listeners
    // once the page is ready. Main thread; the page's document must be loaded.
    static void deliver_event(WebKitWebView* view, std::string const& event, std::string const& payload_json);

private:
    struct Channel;
    static gboolean on_message(WebKitUserContentManager*, JSCValue*, WebKitScriptMessageReply*, gpointer);

    App& m_app;
    EventRouter m_router;
    std::map<std::string, HostCall, std::less<>> m_host_calls;
};

} // namespace lumvexa::host
