#pragma once

// The command bridge between a page and the native side. Every window gets its own user content
// manager carrying its label: a reply-capable script message handler "lumvexa" and, at document
// start, the shim that defines `window.lumvexaHost` (label, invoke, listen, emitTo).

#include <functional>
#include <string>
#include <string_view>
#include <webkit2/webkit2.h>

namespace lumvexa {
struct App;
}

namespace lumvexa::host {

class Bridge {
public:
    // Delivers an event from one page to the window `target` (emitTo).
    using EventRouter = std::function<void(std::string const& target, std::string const& event, std::string const& payload_json)>;

    Bridge(App& app, EventRouter router);
    Bridge(Bridge const&) = delete;
    Bridge& operator=(Bridge const&) = delete;

    // A new content manager for the window `label`, with the shim and the handler. Main thread.
    [[nodiscard]] WebKitUserContentManager* create_content_manager(std::string const& label);

    // Hands an event to the listeners of the page in `view`. Main thread; the page must be loaded.
    static void deliver_event(WebKitWebView* view, std::string const& event, std::string const& payload_json);

private:
    struct Channel;
    static gboolean on_message(WebKitUserContentManager*, JSCValue*, WebKitScriptMessageReply*, gpointer);

    App& m_app;
    EventRouter m_router;
};

} // namespace lumvexa::host
