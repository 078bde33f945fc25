// Field helpers for the readers: whitespace-separated fields, fixed character columns, and
// locale-free number parsing in the manner of C's scanf conversions (leading blanks and a
// sign allowed, trailing text ignored), built on std::from_chars.
#pragma once

#include <array>
#include <charconv>
#include <optional>
#include <string_view>

namespace text {

inline bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

inline std::string_view trimLeft(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && isBlank(s[i]))
        ++i;
    return s.substr(i);
}

// The whitespace-separated fields of one line; at most `capacity` of them are kept.
class Fields {
public:
    static constexpr std::size_t capacity = 48;

    explicit Fields(std::string_view line) {
        std::size_t i = 0;
        while (i < line.size() && count_ < capacity) {
            while (i < line.size() && isBlank(line[i]))
                ++i;
            if (i == line.size())
                break;
            const std::size_t start = i;
            while (i < line.size() && !isBlank(line[i]))
                ++i;
            fields_[count_++] = Span{line.data() + start, i - start};
        }
    }
    std::size_t size() const { return count_; }
    // The i-th field (0-based), or an empty view when the line has fewer fields.
    std::string_view operator[](std::size_t i) const {
        return i < count_ ? std::string_view(fields_[i].start, fields_[i].length)
                          : std::string_view{};
    }

private:
    // Plain pointer and length, left unset beyond count_: a line is split into fields for
    // every table row of a large output, and clearing room for 48 views each time showed.
    struct Span {
        const char* start;
        std::size_t length;
    };
    Span fields_[capacity]; // only the first count_ are set
    std::size_t count_ = 0;
};

// The `width` characters from 0-based position `start`; shorter (or empty) when the line
// ends first. Never reads past the line.
inline std::string_view column(std::string_view line, std::size_t start, std::size_t width) {
    if (start >= line.size())
        return {};
    return line.substr(start, width);
}

// Integer at the start of s (after blanks); nullopt when there is none. Values outside the
// range of int are refused rather than wrapped.
inline std::optional<int> parseInt(std::string_view s) {
    s = trimLeft(s);
    if (!s.empty() && s[0] == '+')
        s.remove_prefix(1);
    int value = 0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc{})
        return std::nullopt;
    (void)ptr;
    return value;
}

template <typename Real> std::optional<Real> parseReal(std::string_view s) {
    s = trimLeft(s);
    if (!s.empty() && s[0] == '+')
        s.remove_prefix(1);
    Real value = 0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec == std::errc::result_out_of_range) {
        (void)ptr;
        return std::nullopt;
    }
    if (ec != std::errc{})
        return std::nullopt;
    return value;
}

// Single precision as the file formats store it, widened by the caller where needed.
inline std::optional<float> parseFloat(std::string_view s) {
    return parseReal<float>(s);
}
inline std::optional<double> parseDouble(std::string_view s) {
    return parseReal<double>(s);
}

// Parses into `target` only when a number is there, so a field that holds no number keeps
// the value the variable had before.
template <typename T, typename Parse> bool parseInto(T& target, std::string_view s, Parse parse) {
    if (auto v = parse(s)) {
        target = static_cast<T>(*v);
        return true;
    }
    return false;
}

} // namespace text
