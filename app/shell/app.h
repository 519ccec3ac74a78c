#pragma once

// The application as command bodies see it: the host's services, the worker pool and the shared
// state objects, created at start-up and owned until exit.

namespace lumvexa {

class HostServices;
class ThreadPool;

struct App {
    HostServices* host { nullptr };
    ThreadPool* pool { nullptr };
};

} // namespace lumvexa
