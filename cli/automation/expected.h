#pragma once

// A value or an error, for code that reports failures as values.

#include <type_traits>
#include <utility>
#include <variant>

namespace lumvexa::cli {

struct Done {
};

// An error marked as such, for an Expected whose value and error have one type.
template<typename E>
struct Unexpected {
    E error;
};

template<typename E>
Unexpected<std::decay_t<E>> unexpected(E&& error)
{
    return { std::forward<E>(error) };
}

template<typename T, typename E>
class [[nodiscard]] Expected {
public:
    Expected(T value)
        : m_state(std::in_place_index<0>, std::move(value))
    {
    }
    Expected(E error) requires(!std::is_same_v<T, E>)
        : m_state(std::in_place_index<1>, std::move(error))
    {
    }
    template<typename G>
    Expected(Unexpected<G> error)
        : m_state(std::in_place_index<1>, std::move(error.error))
    {
    }

    [[nodiscard]] bool has_value() const { return m_state.index() == 0; }
    explicit operator bool() const { return has_value(); }

    T& value() & { return std::get<0>(m_state); }
    T const& value() const& { return std::get<0>(m_state); }
    T&& value() && { return std::get<0>(std::move(m_state)); }
    E& error() & { return std::get<1>(m_state); }
    E const& error() const& { return std::get<1>(m_state); }
    E&& error() && { return std::get<1>(std::move(m_state)); }

    T* operator->() { return &value(); }
    T const* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    T const& operator*() const& { return value(); }

private:
    std::variant<T, E> m_state;
};

} // namespace lumvexa::cli

// Evaluates to the value of an Expected, or returns its error from the calling function.
#define TRY(expression)                                                    \
    ({                                                                     \
        auto _result = (expression);                                       \
        if (!_result)                                                      \
            return ::lumvexa::cli::unexpected(std::move(_result).error()); \
        std::move(_result).value();                                        \
    })
