#pragma once

#include "core/json.h"
#include "core/result.h"

#include <functional>

namespace lumvexa {

// The answer to one call. Move-only and one-shot: the first send wins, later ones do nothing,
// and a reply destroyed unsent answers an error. Any thread may send; the sink decides where the
// answer is delivered.
class Reply {
public:
    using Sink = std::function<void(Result<Json>)>;

    explicit Reply(Sink sink)
        : m_sink(std::move(sink))
    {
    }
    Reply(Reply&& other) noexcept
        : m_sink(std::exchange(other.m_sink, nullptr))
    {
    }
    Reply& operator=(Reply&&) = delete;
    Reply(Reply const&) = delete;
    ~Reply()
    {
        if (m_sink)
            send(error("no answer was produced"));
    }

    void send(Result<Json> answer)
    {
        if (auto sink = std::exchange(m_sink, nullptr))
            sink(std::move(answer));
    }

    bool sent() const { return !m_sink; }

private:
    Sink m_sink;
};

} // namespace lumvexa
