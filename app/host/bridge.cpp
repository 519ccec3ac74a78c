/*
 * Carries calls from a page to native code and events back to it. The injected script posts each
 * call as JSON text, which on_message parses and then hands to the event router, a registered host
 * call or the command table, in that order. Whichever takes it answers through a Reply, whose
 * result is turned into text and brought to the main thread, where PendingAnswer settles the
 * page's promise. Events go the other way through deliver_event, which calls the function the
 * script left on the window.
 */
#include "host/bridge.h"

#include "command_interface/app.h"
#include "core/preferred_languages.h"
#include "host/bridge_message.h"
#include "host/gobject.h"
#include "host/main_loop.h"
#include "host/startup_timeline.h"
#include "shell/dispatch.h"

namespace lumvexa::host {

namespace {

// The page side of the bridge. Answers arrive as JSON text (key order kept); errors reject with
// the command's error text itself.
constexpr std::string_view SHIM = R"js((() => {
  const post = (text) => window.webkit.messageHandlers.lumvexa.postMessage(text);
  const reason = (error) => Promise.reject(error instanceof Error ? error.message : error);
  const send = (message) => {
    let text;
    try {
      text = JSON.stringify(message);
    } catch (error) {
      return reason(error);
    }
    return post(text).then((answer) => JSON.parse(answer), reason);
  };
  const listeners = new Map();
  // Events that arrive before the page says it has set up its listeners (ready) wait for it; a page
  // that never gets there keeps only the newest.
  const MOST_HELD = 1024;
  let held = [];
  const deliver = (event, payload) => {
    const entries = listeners.get(event);
    if (!entries) return;
    const value = JSON.parse(payload);
    for (const { handler } of [...entries]) {
      try {
        handler(value);
      } catch (error) {
        console.error(error);
      }
    }
  };
  const host = Object.freeze({
    label: LABEL,
    systemLanguage: SYSTEM_LANGUAGE,
    invoke: (name, args = {}) => send({ invoke: String(name), args: args === undefined ? {} : args }),
    listen(event, handler) {
      const key = String(event);
      if (!listeners.has(key)) listeners.set(key, new Set());
      const entry = { handler };
      listeners.get(key).add(entry);
      return () => listeners.get(key)?.delete(entry);
    },
    emitTo: (target, event, payload = null) =>
      send({ emit: String(event), to: String(target), payload: payload === undefined ? null : payload }).then(() => undefined),
    ready() {
      const waiting = held ?? [];
      held = null;
      for (const [event, payload] of waiting) deliver(event, payload);
    },
  });
  Object.defineProperty(window, 'lumvexaHost', { value: host });
  Object.defineProperty(window, '__lumvexaDeliver', {
    value(event, payload) {
      if (!held) return deliver(event, payload);
      if (held.length === MOST_HELD) held.shift();
      held.push([event, payload]);
    },
  });
})();
)js";

// Must equal both the name the shim posts to under messageHandlers and the detail of the signal
// connected in create_content_manager; otherwise calls never reach on_message.
constexpr char const* HANDLER = "lumvexa";

// One call waiting for its answer. Only the main thread touches it; it frees itself once answered.
struct PendingAnswer {
    // Both are references of its own, taken in reply_for and dropped in answer, because the answer
    // may come long after the signal handler has returned.
    WebKitScriptMessageReply* reply;
    JSCContext* context;

    // Must run exactly once: it deletes the object, so a second call would use freed memory, and
    // without a call the page's promise stays pending.
    void answer(Result<std::string> const& text)
    {
        if (text) {
            GObjectPtr<JSCValue> const value(jsc_value_new_string(context, text->c_str()));
            webkit_script_message_reply_return_value(reply, value.get());
        } else {
            webkit_script_message_reply_return_error_message(reply, text.error().c_str());
        }
        webkit_script_message_reply_unref(reply);
        g_object_unref(context);
        delete this;
    }
};

// `startup_step` is the start-up step the answer completes, if any.
Reply reply_for(WebKitScriptMessageReply* reply, JSCContext* context, char const* startup_step = nullptr)
{
    auto* pending = new PendingAnswer { webkit_script_message_reply_ref(reply), JSC_CONTEXT(g_object_ref(context)) };
    return Reply([pending, startup_step](Result<Json> answer) {
        // The JSON text is made before the hop, so the main thread only has to hand over a
        // finished string.
        Result<std::string> text = answer ? Result<std::string>(to_json_text(*answer)) : Result<std::string>(answer.release_error());
        // The step is captured as a bare pointer, so its text must outlive the answer. It is
        // marked after the page has been answered, also when the answer is an error.
        MainLoop::run_on_main([pending, startup_step, text = std::move(text)] {
            pending->answer(text);
            if (startup_step)
                startup_timeline::mark(startup_step);
        });
    });
}

} // namespace

// What on_message needs to know about the window a message came from. The bridge is a plain
// pointer, so the Bridge must outlive the content managers it created.
struct Bridge::Channel {
    Bridge* bridge;
    std::string label;
};

Bridge::Bridge(App& app, EventRouter router)
    : m_app(app)
    , m_router(std::move(router))
{
}

std::string Bridge::page_script(std::string const& label)
{
    std::string script(SHIM);
    // The later placeholder first, so that neither value is searched for the other's placeholder.
    auto const system_language = interface_language_of_tags(system_language_tags());
    // The value goes in as a quoted JSON string, which is also a valid script literal. The 15 is
    // the length of the placeholder, as the 5 below is of LABEL: with the window "main", `label:
    // LABEL` becomes `label: "main"`. A placeholder missing from the shim would make replace
    // throw.
    script.replace(script.find("SYSTEM_LANGUAGE"), 15, to_json_text(Json(std::string(interface_language_name(system_language)))));
    script.replace(script.find("LABEL"), 5, to_json_text(label));
    return script;
}

WebKitUserContentManager* Bridge::create_content_manager(std::string const& label)
{
    WebKitUserContentManager* manager = webkit_user_content_manager_new();
    // Runs before the page's own scripts, so they can use lumvexaHost at once; frames nested in
    // the page do not get it.
    WebKitUserScript* shim = webkit_user_script_new(page_script(label).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, shim);
    // The manager holds its own reference by now.
    webkit_user_script_unref(shim);

    // Owned by the signal connection: the destroy callback below deletes it when the handler goes
    // away with the manager.
    auto* channel = new Channel { this, label };
    g_signal_connect_data(
        manager, "script-message-with-reply-received::lumvexa", G_CALLBACK(on_message), channel,
        [](gpointer data, GClosure*) { delete static_cast<Channel*>(data); }, GConnectFlags(0));
    // Registered only after the signal is connected, so no message can arrive without a listener.
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, HANDLER, nullptr);
    return manager;
}

// Every path makes a Reply and returns TRUE, which tells WebKit that the message is handled and
// its answer may follow later.
gboolean Bridge::on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* raw_reply, gpointer data)
{
    auto const& channel = *static_cast<Channel*>(data);
    JSCContext* context = jsc_value_get_context(message);
    // The shim posts nothing but strings, yet page code can reach the message handler directly
    // with any value.
    if (!jsc_value_is_string(message)) {
        reply_for(raw_reply, context).send(error("Malformed bridge message"));
        return TRUE;
    }
    GCharPtr const text(jsc_value_to_string(message));
    auto parsed = parse_bridge_message(text.get());
    if (!parsed) {
        reply_for(raw_reply, context).send(parsed.release_error());
        return TRUE;
    }
    if (auto* emit = std::get_if<EmitMessage>(&*parsed)) {
        channel.bridge->m_router(emit->target, emit->event, to_json_text(emit->payload));
        // Answered as soon as the router returns, with a null that the shim turns into undefined;
        // the page does not learn from it whether a window took the event.
        reply_for(raw_reply, context).send(Json(nullptr));
        return TRUE;
    }
    auto& call = std::get<InvokeMessage>(*parsed);
    Reply reply = reply_for(raw_reply, context, startup_timeline::note_call(channel.label, call.name));
    // Looked up first, so a host call hides a command of the same name.
    if (auto host_call = channel.bridge->m_host_calls.find(call.name); host_call != channel.bridge->m_host_calls.end()) {
        host_call->second(call.args, channel.label, reply);
        return TRUE;
    }
    // The arguments are moved away here, but the name stays intact for the error text. A false
    // result means nobody took the call, so it has to be answered here.
    if (!dispatch_command(channel.bridge->m_app, call.name, std::move(call.args), channel.label, reply))
        reply.send(error(command_not_found_text(call.name)));
    return TRUE;
}

void Bridge::deliver_event(WebKitWebView* view, std::string const& event, std::string const& payload_json)
{
    GVariantBuilder arguments;
    g_variant_builder_init(&arguments, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&arguments, "{sv}", "event", g_variant_new_string(event.c_str()));
    g_variant_builder_add(&arguments, "{sv}", "payload", g_variant_new_string(payload_json.c_str()));
    // Event and payload travel as string arguments instead of being pasted into the script, so
    // they need no escaping; the shim parses the payload. The `?.` makes this a no-op in a
    // document without the shim.
    webkit_web_view_call_async_javascript_function(view, "window.__lumvexaDeliver?.(event, payload);", -1,
        g_variant_builder_end(&arguments), nullptr, nullptr, nullptr, nullptr, nullptr);
}

} // namespace lumvexa::host
