/*
 * Builds the WebKit context and decides beforehand how its views render. create_web_context picks
 * the storage, then sets languages and URL schemes, and finally connects automation if the switch
 * is on and a view function was supplied. Automation runs through two callbacks: the start of a
 * session connects the request for a view, which then calls that function. choose_rendering works
 * only through environment variables, so it has to run before a web process inherits them.
 */
#include "host/web_context.h"

#include "core/files.h"
#include "core/preferred_languages.h"
#include "host/app_scheme.h"
#include "host/own_environment.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace lumvexa::host {

namespace {

WebKitWebsiteDataManager* create_data_manager()
{
    auto const data = app_data_dir();
    // Without a data folder, website data is kept in memory only and is lost when the process
    // ends.
    if (!data)
        return webkit_website_data_manager_new_ephemeral();
    auto const base = *data / "webkit";
    (void)ensure_directory(base);
    return webkit_website_data_manager_new("base-data-directory", (base / "data").c_str(),
        "base-cache-directory", (base / "cache").c_str(), nullptr);
}

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data)
{
    // The heap-allocated function made in create_web_context, handed on through both signals.
    auto const& view_for_session = *static_cast<std::function<WebKitWebView*()>*>(data);
    return view_for_session();
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data)
{
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, "lumvexa");
    webkit_application_info_set_version(info, 1, 3, 5);
    webkit_automation_session_set_application_info(session, info);
    // The session holds its own reference, so this one can be dropped.
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), data);
}

// navigator.languages follows the user's locale settings (LANGUAGE first), so the interface can pick
// its language from them.
void set_preferred_languages(WebKitWebContext* context)
{
    auto const tags = system_language_tags();
    if (tags.empty())
        return;
    // Borrows its pointers from tags, which must stay alive until the call below returns.
    std::vector<char const*> list;
    for (auto const& tag : tags)
        list.push_back(tag.c_str());
    // WebKit finds the end of the list by this null.
    list.push_back(nullptr);
    webkit_web_context_set_preferred_languages(context, list.data());
}

bool has_gpu_render_node()
{
    // With an error code, a missing /dev/dri gives an empty loop instead of an exception, which
    // counts as no GPU. A name such as renderD128 matches; card0 does not.
    std::error_code failed;
    for (auto const& entry : std::filesystem::directory_iterator("/dev/dri", failed)) {
        if (entry.path().filename().string().starts_with("renderD"))
            return true;
    }
    return false;
}

} // namespace

void choose_rendering()
{
    for (char const* variable : { "WEBKIT_DISABLE_COMPOSITING_MODE", "WEBKIT_DISABLE_DMABUF_RENDERER" }) {
        // Being set is what counts, whatever the value: even "0" leaves both variables untouched.
        if (std::getenv(variable))
            return;
    }
    if (has_gpu_render_node())
        return;
    // Read by this process's views and inherited by the web process, which then sets up no GL.
    set_own_variable("WEBKIT_DISABLE_COMPOSITING_MODE", "1");
    set_own_variable("WEBKIT_DISABLE_DMABUF_RENDERER", "1");
}

bool webdriver_switch_on()
{
    char const* value = std::getenv("LUMVEXA_WEBDRIVER");
    return value && std::strcmp(value, "1") == 0;
}

WebKitWebContext* create_web_context(WebContextOptions options)
{
    WebKitWebsiteDataManager* data = create_data_manager();
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
    // The context keeps its own reference to the data manager.
    g_object_unref(data);
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    set_preferred_languages(context);
    register_app_scheme(context, options.content_security_policy);
    register_asset_scheme(context, std::move(options.asset_scope));
    if (webdriver_switch_on() && options.automation_view) {
        webkit_web_context_set_automation_allowed(context, TRUE);
        // Needed after this function returns, whenever a session starts, so it lives on the heap
        // for as long as the context.
        auto* view_for_session = new std::function<WebKitWebView*()>(std::move(options.automation_view));
        g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), view_for_session);
    }
    return context;
}

} // namespace lumvexa::host
