/*
 * Carries success or failure as a return value that the caller tests before reading either side.
 * An Error converts implicitly to a Result of whatever type the function returns, so TRY can hand
 * a failure on between different value types. The void form offers the calls TRY makes, so the
 * macro works on both.
 */
#pragma once

// Errors are values: a core function returns Result<T>, holding either the value or an error text.
// TRY(expr) unwraps a Result or returns its error from the enclosing function (GNU statement expression).

#include <string>
#include <utility>
#include <variant>

namespace lumvexa {

struct Error {
    std::string message;
};

[[nodiscard]] inline Error error(std::string message) { return Error { std::move(message) }; }

template<typename T>
class [[nodiscard]] Result {
public:
    Result(T value)
        : m_storage(std::in_place_index<0>, std::move(value))
    {
    }
    Result(Error error)
        : m_storage(std::in_place_index<1>, std::move(error))
    {
    }

    bool has_value() const { return m_storage.index() == 0; }
    explicit operator bool() const { return has_value(); }

    // Throws std::bad_variant_access if an error is held, so test has_value() first.
    T& value() & { return std::get<0>(m_storage); }
    T const& value() const& { return std::get<0>(m_storage); }
    T&& value() && { return std::get<0>(std::move(m_storage)); }
    // Moves the value out but keeps the index, so has_value() still says true afterwards, over a
    // moved-from value.
    T release_value() { return std::get<0>(std::move(m_storage)); }

    std::string const& error() const { return std::get<1>(m_storage).message; }
    Error release_error() { return std::get<1>(std::move(m_storage)); }

    T* operator->() { return &value(); }
    T const* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    T const& operator*() const& { return value(); }

private:
    std::variant<T, Error> m_storage;
};

template<>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error)
        : m_error(std::move(error.message))
        , m_failed(true)
    {
    }

    bool has_value() const { return !m_failed; }
    explicit operator bool() const { return has_value(); }
    std::string const& error() const { return m_error; }
    Error release_error() { return Error { std::move(m_error) }; }
    // Returns nothing, but gives TRY a call to end on.
    void release_value() { }

private:
    std::string m_error;
    bool m_failed { false };
};

} // namespace lumvexa

// Evaluates the expression once; auto&& binds to a temporary or a named Result, and a named one is
// moved from.
#define TRY(expression)                         \
    ({                                          \
        auto&& _try_result = (expression);      \
        if (!_try_result.has_value())           \
            return _try_result.release_error(); \
        std::move(_try_result).release_value(); \
    })
