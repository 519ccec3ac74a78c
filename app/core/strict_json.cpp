/*
 * Turns JSON text into a value tree while enforcing a nesting limit and noting repeated keys. The
 * parser drives StrictBuilder through callbacks: containers push and pop frames, and each value
 * lands in the innermost open one. A callback that returns false ends the parse, and the stored
 * message becomes the error of the Result.
 */
#include "core/strict_json.h"

#include <cmath>

namespace lumvexa {

namespace {

// Builds the value like nlohmann's own DOM reader, adding the limits and the duplicate report.
class StrictBuilder {
public:
    explicit StrictBuilder(size_t max_depth)
        : m_max_depth(max_depth)
    {
    }

    bool null() { return put(Json(nullptr)); }
    bool boolean(bool value) { return put(Json(value)); }
    bool number_integer(Json::number_integer_t value) { return put(Json(value)); }
    bool number_unsigned(Json::number_unsigned_t value) { return put(Json(value)); }
    bool number_float(Json::number_float_t value, std::string const& text)
    {
        // Infinity and NaN have no JSON form, so they end the parse here.
        if (!std::isfinite(value))
            return fail("number out of range: " + text);
        return put(Json(value));
    }
    bool string(std::string& value) { return put(Json(std::move(value))); }
    bool binary(Json::binary_t&) { return fail("binary values are not JSON"); }

    bool start_object(size_t) { return open(Json::object()); }
    bool start_array(size_t) { return open(Json::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    // The parser calls this before the value, so the key waits in the frame until place() uses it.
    // A key seen three times is reported twice.
    bool key(std::string& key)
    {
        auto& frame = m_frames.back();
        if (frame.container->contains(key)) {
            auto path = current_path();
            path.push_back(key);
            m_result.duplicate_keys.push_back(std::move(path));
        }
        frame.key = std::move(key);
        return true;
    }

    bool parse_error(size_t, std::string const&, nlohmann::detail::exception const& exception)
    {
        // "[json.exception.parse_error.101] parse error at line 1, column 2: ..." without the tag.
        std::string_view text = exception.what();
        if (auto const end = text.find("] "); text.starts_with("[json.exception.") && end != std::string_view::npos)
            text.remove_prefix(end + 2);
        return fail(std::string(text));
    }

    std::string const& message() const { return m_message; }
    StrictJson take() { return std::move(m_result); }

private:
    // The pointer aims into the tree under construction. It stays valid because a container only
    // grows while it is the innermost one, so no parent array can reallocate around an open child.
    struct Frame {
        Json* container;
        std::string key;
    };

    bool fail(std::string message)
    {
        // The first message wins; later ones are dropped.
        if (m_message.empty())
            m_message = std::move(message);
        return false;
    }

    // Names the way to the innermost container. An open child is the last element of its parent
    // array, hence size() - 1. In {"a":[{"b":1,"b":2}]} the second "b" gives "a", "0", and key()
    // appends "b".
    std::vector<std::string> current_path() const
    {
        std::vector<std::string> path;
        for (size_t i = 1; i < m_frames.size(); ++i) {
            auto const& parent = m_frames[i - 1];
            path.push_back(parent.container->is_array() ? std::to_string(parent.container->size() - 1) : parent.key);
        }
        return path;
    }

    Json* place(Json value)
    {
        if (m_frames.empty()) {
            m_result.value = std::move(value);
            return &m_result.value;
        }
        auto& frame = m_frames.back();
        if (frame.container->is_array()) {
            frame.container->push_back(std::move(value));
            return &frame.container->back();
        }
        // A repeated key finds its old slot here, and the assignment replaces the earlier value
        // whole.
        Json& slot = (*frame.container)[frame.key];
        slot = std::move(value);
        return &slot;
    }

    bool put(Json value)
    {
        place(std::move(value));
        return true;
    }

    bool open(Json empty)
    {
        // With a limit of 2, [[1]] passes and [[[1]]] fails at the third bracket. A limit of 0
        // still admits a lone scalar.
        if (m_frames.size() + 1 > m_max_depth)
            return fail("nesting deeper than " + std::to_string(m_max_depth) + " levels");
        // place() runs before the push, so the new container is attached to its parent and not to
        // itself.
        m_frames.push_back(Frame { place(std::move(empty)), {} });
        return true;
    }

    bool close()
    {
        m_frames.pop_back();
        return true;
    }

    size_t m_max_depth;
    std::vector<Frame> m_frames;
    StrictJson m_result;
    std::string m_message;
};

} // namespace

Result<StrictJson> parse_strict_json(std::string_view text, size_t max_depth)
{
    // nlohmann skips a byte-order mark by itself; strict JSON has none.
    if (text.starts_with("\xEF\xBB\xBF"))
        return error("byte-order mark before the JSON value at line 1, column 1");
    StrictBuilder builder(max_depth);
    // The last two arguments demand that the input ends after the value and that comments are
    // errors.
    if (!Json::sax_parse(text, &builder, Json::input_format_t::json, true, false))
        return error(builder.message().empty() ? "invalid JSON" : builder.message());
    return builder.take();
}

} // namespace lumvexa
