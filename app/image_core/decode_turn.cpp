#include "image_core/decode_turn.h"

#include <condition_variable>
#include <malloc.h>
#include <mutex>
#include <utility>

namespace lumvexa::image_core {

namespace {

struct Turns {
    std::mutex mutex;
    std::condition_variable changed;
    bool taken { false };
    int shown_waiting { 0 };
};

Turns& turns()
{
    static Turns shared;
    return shared;
}

} // namespace

DecodeTurn DecodeTurn::wait(uint64_t pixels, DecodeUrgency urgency)
{
    if (pixels <= LARGE_DECODE_PIXELS)
        return DecodeTurn();
    auto& shared = turns();
    std::unique_lock lock(shared.mutex);
    if (urgency == DecodeUrgency::Shown) {
        ++shared.shown_waiting;
        shared.changed.wait(lock, [&] { return !shared.taken; });
        --shared.shown_waiting;
    } else {
        shared.changed.wait(lock, [&] { return !shared.taken && shared.shown_waiting == 0; });
    }
    shared.taken = true;
    lock.unlock();
    // What other work freed since goes back to the system before the decode adds its hundreds of
    // megabytes.
    malloc_trim(0);
    return DecodeTurn(true);
}

DecodeTurn::DecodeTurn(DecodeTurn&& other) noexcept
    : m_held(std::exchange(other.m_held, false))
{
}

DecodeTurn& DecodeTurn::operator=(DecodeTurn&& other) noexcept
{
    if (this != &other) {
        release();
        m_held = std::exchange(other.m_held, false);
    }
    return *this;
}

DecodeTurn::~DecodeTurn()
{
    release();
}

void DecodeTurn::release()
{
    if (!std::exchange(m_held, false))
        return;
    auto& shared = turns();
    {
        std::lock_guard const lock(shared.mutex);
        shared.taken = false;
    }
    shared.changed.notify_all();
    // The decoder's buffers were freed in pieces the allocator would keep for later: they go back
    // to the system, so that the next large decode does not add to them.
    malloc_trim(0);
}

} // namespace lumvexa::image_core
