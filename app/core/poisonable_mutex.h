#pragma once

// A process-wide lock that remembers a holder whose locked work ended abnormally (an exception
// unwinding out of it): from then on every holder is refused with POISONED_LOCK_TEXT until the
// process ends. Thread-safe; touches no GTK.

#include "core/result.h"

#include <mutex>
#include <string_view>

namespace lumvexa {

inline constexpr std::string_view POISONED_LOCK_TEXT = "poisoned lock: another task failed inside";

class PoisonableMutex {
public:
    // Runs `work` (which returns a Result) under the lock, or fails with POISONED_LOCK_TEXT
    // without running it once an earlier holder failed.
    template<typename Work>
    auto locked(Work&& work) -> decltype(work())
    {
        std::lock_guard const guard(m_mutex);
        if (m_failed)
            return error(std::string(POISONED_LOCK_TEXT));
        try {
            return work();
        } catch (...) {
            m_failed = true;
            throw;
        }
    }

    // Runs `work` under the lock even once it is poisoned, for readers that may show a
    // half-changed record. A failure inside still poisons the lock.
    template<typename Work>
    auto locked_even_if_poisoned(Work&& work) -> decltype(work())
    {
        std::lock_guard const guard(m_mutex);
        try {
            return work();
        } catch (...) {
            m_failed = true;
            throw;
        }
    }

private:
    std::mutex m_mutex;
    bool m_failed { false };
};

} // namespace lumvexa
