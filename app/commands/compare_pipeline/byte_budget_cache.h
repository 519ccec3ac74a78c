#pragma once

// A least-recently-used cache bounded by the byte cost of its entries. Values are immutable and
// shared: evicting an entry never frees a value that a caller still holds. The lock is held only
// for a lookup or an insert, never while a value is computed. Any thread.

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>

namespace lumvexa {

template<typename T>
class ByteBudgetCache {
public:
    explicit ByteBudgetCache(uint64_t budget)
        : m_budget(budget)
    {
    }

    // The value under `key`, moved to the front; null on a miss.
    [[nodiscard]] std::shared_ptr<T const> find(std::string const& key)
    {
        std::lock_guard const lock(m_mutex);
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->key == key) {
                m_entries.splice(m_entries.begin(), m_entries, it);
                return it->value;
            }
        }
        return nullptr;
    }

    // Stores `value` at the front unless the key is present by now or the cost alone exceeds the
    // budget; then evicts from the back until the total fits.
    void insert(std::string const& key, std::shared_ptr<T const> value, uint64_t cost)
    {
        std::lock_guard const lock(m_mutex);
        for (auto const& entry : m_entries) {
            if (entry.key == key)
                return;
        }
        if (cost > m_budget)
            return;
        m_total += cost;
        m_entries.push_front({ key, std::move(value), cost });
        while (m_total > m_budget && !m_entries.empty()) {
            m_total -= std::min(m_total, m_entries.back().cost);
            m_entries.pop_back();
        }
    }

    [[nodiscard]] uint64_t total_cost()
    {
        std::lock_guard const lock(m_mutex);
        return m_total;
    }

    [[nodiscard]] size_t size()
    {
        std::lock_guard const lock(m_mutex);
        return m_entries.size();
    }

private:
    struct Entry {
        std::string key;
        std::shared_ptr<T const> value;
        uint64_t cost;
    };

    std::mutex m_mutex;
    std::list<Entry> m_entries; // most recently used first
    uint64_t m_total { 0 };
    uint64_t const m_budget;
};

} // namespace lumvexa
