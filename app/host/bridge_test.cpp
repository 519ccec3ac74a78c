#include "host/bridge.h"

#include "core/glib_memory.h"
#include "host/gobject.h"

#include <gtest/gtest.h>

namespace lumvexa::host {
namespace {

// The text of what `code` evaluates to after the shim of a page of the window "main"; the
// exception's text when one is thrown.
std::string evaluate_on_page(std::string const& code)
{
    GObjectPtr<JSCContext> const context(jsc_context_new());
    std::string const program = "var window = globalThis;\n" + Bridge::page_script("main") + "\n" + code;
    GObjectPtr<JSCValue> const value(jsc_context_evaluate(context.get(), program.c_str(), static_cast<gssize>(program.size())));
    if (JSCException* exception = jsc_context_get_exception(context.get()))
        return GCharPtr(jsc_exception_to_string(exception)).get();
    return GCharPtr(jsc_value_to_string(value.get())).get();
}

TEST(Bridge, EventsWaitUntilThePageIsReadyAndComeInOrder)
{
    // An event that arrives before ready reaches a listener the page sets up after it; once the
    // page is ready, events go straight to the listeners there are, and ready again changes nothing.
    EXPECT_EQ(evaluate_on_page(R"js(
        const heard = [];
        __lumvexaDeliver('a', '1');
        __lumvexaDeliver('b', '"unheard"');
        lumvexaHost.listen('a', (value) => heard.push(value));
        __lumvexaDeliver('a', '{"x":2}');
        const before = heard.length;
        lumvexaHost.ready();
        __lumvexaDeliver('a', '3');
        lumvexaHost.ready();
        JSON.stringify([before, heard]);
    )js"),
        R"([0,[1,{"x":2},3]])");
    // A page that is long in coming keeps the newest 1024.
    EXPECT_EQ(evaluate_on_page(R"js(
        const heard = [];
        for (let i = 0; i < 1500; ++i) __lumvexaDeliver('a', String(i));
        lumvexaHost.listen('a', (value) => heard.push(value));
        lumvexaHost.ready();
        JSON.stringify([heard.length, heard[0], heard.at(-1)]);
    )js"),
        "[1024,476,1499]");
}

} // namespace
} // namespace lumvexa::host
