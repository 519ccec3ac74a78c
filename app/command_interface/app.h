#pragma once

// The application as command bodies see it: the host's services, one per facility, the worker
// pool and the shared state objects, created at start-up in this order and owned until exit. Each
// owner module defines its type; shared_ptr lets this header name them without their definitions.

#include <functional>
#include <memory>
#include <string_view>

namespace lumvexa {

class Clipboard;
class Desktop;
class DesktopWindows;
class Events;
class GlobalShortcut;
class MainThread;
class ThreadPool;
class Tray;
class WindowControl;

class PendingAutomationRequests;
class PendingExternalOpenPaths;
class AgentIntegrationController;
class ClipboardAutoPinController;
class CompareEngine;
class PinControlsMonitor;

struct App {
    // Null where no host provides the facility: a test sets only those it uses.
    MainThread* main_thread { nullptr };
    Events* events { nullptr };
    WindowControl* windows { nullptr };
    Clipboard* clipboard { nullptr };
    Desktop* desktop { nullptr };
    DesktopWindows* desktop_windows { nullptr };
    ThreadPool* pool { nullptr };
    GlobalShortcut* global_shortcut { nullptr };
    Tray* tray { nullptr }; // null where no tray icon was made

    std::shared_ptr<PendingAutomationRequests> pending_automation_requests;
    std::shared_ptr<PendingExternalOpenPaths> pending_external_open_paths;
    std::shared_ptr<AgentIntegrationController> agent_integration;
    std::shared_ptr<ClipboardAutoPinController> clipboard_auto_pin;
    std::shared_ptr<CompareEngine> compare_engine;
    std::shared_ptr<PinControlsMonitor> pin_controls_monitor;

    // Called once a settings save has changed the language setting, so that the native texts
    // follow; any thread.
    std::function<void(App&)> language_setting_changed;
    // Called when the pages start waiting for the user's word in the reload message (true) or are
    // loaded again (false); any thread.
    std::function<void(App&, bool waiting)> reload_wait_changed;
    // Called when the page of the window `label` was lost with its web process; any thread.
    std::function<void(App&, std::string_view label)> page_lost;
};

} // namespace lumvexa
