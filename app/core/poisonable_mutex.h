#pragma once

// A mutex that remembers a holder that left by an exception while holding it ("poisoned"). Shared
// records use it so that a record half-changed by a failed operation is not changed further.

#include <exception>
#include <mutex>
#include <string_view>

namespace lumvexa {

inline constexpr std::string_view POISONED_LOCK_TEXT = "poisoned lock: another task failed inside";

class PoisonableMutex {
public:
    class [[nodiscard]] Guard {
    public:
        explicit Guard(PoisonableMutex& owner)
            : m_owner(owner)
            , m_lock(owner.m_mutex)
            , m_exceptions(std::uncaught_exceptions())
        {
        }
        ~Guard()
        {
            if (std::uncaught_exceptions() > m_exceptions)
                m_owner.m_poisoned = true;
        }
        Guard(Guard const&) = delete;
        Guard& operator=(Guard const&) = delete;

        // Whether an earlier holder left by an exception. Never cleared.
        bool poisoned() const { return m_owner.m_poisoned; }

    private:
        PoisonableMutex& m_owner;
        std::lock_guard<std::mutex> m_lock;
        int m_exceptions;
    };

    Guard lock() { return Guard(*this); }

private:
    std::mutex m_mutex;
    bool m_poisoned { false }; // guarded by m_mutex
};

} // namespace lumvexa
