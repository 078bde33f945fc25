// Field helpers for the readers: whitespace-separated fields, fixed character columns, and
// locale-free number parsing in the manner of C's scanf conversions (leading blanks and a
// sign allowed, trailing text ignored), built on std::from_chars.
#pragma once

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

namespace text {

// Blank, tab, line feed, vertical tab, form feed, carriage return. Every character of a large
// output passes through here when its lines are split into fields: most are digits or letters,
// which the first comparison settles.
inline bool isBlank(char c) {
    constexpr std::uint64_t blanks = std::uint64_t{1} << ' ' | std::uint64_t{1} << '\t' |
                                     std::uint64_t{1} << '\n' | std::uint64_t{1} << '\v' |
                                     std::uint64_t{1} << '\f' | std::uint64_t{1} << '\r';
    const auto u = static_cast<unsigned char>(c);
    return u <= ' ' && ((std::uint64_t{1} << u) & blanks) != 0;
}

// Output tables are mostly runs of spaces between their columns, and large outputs are mostly
// tables: eight spaces at a time are passed over where the text has eight more bytes.
inline const char* skipSpaces(const char* p, const char* end) {
    constexpr std::uint64_t spaces = 0x2020202020202020u;
    while (end - p >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        const std::uint64_t different = word ^ spaces;
        if (different != 0) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
            return p + __builtin_clzll(different) / 8;
#else
            return p + __builtin_ctzll(different) / 8;
#endif
        }
        p += 8;
    }
    while (p != end && *p == ' ')
        ++p;
    return p;
}

// Blanks of every kind: the spaces as above, then any other blank one at a time.
inline const char* skipBlanks(const char* p, const char* end) {
    p = skipSpaces(p, end);
    while (p != end && isBlank(*p))
        ++p;
    return p;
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
        const char* p = line.data();
        const char* const end = p + line.size();
        while (p != end && count_ < capacity) {
            p = skipBlanks(p, end);
            if (p == end)
                break;
            const char* const start = p;
            while (p != end && !isBlank(*p))
                ++p;
            fields_[count_++] = Span{start, static_cast<std::size_t>(p - start)};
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

namespace detail {

// The largest mantissa and power of ten that the type holds exactly.
template <typename Real> struct ExactDecimal;
template <> struct ExactDecimal<float> {
    static constexpr std::uint64_t maxMantissa = std::uint64_t{1} << 24;
    static constexpr std::array<float, 11> powers{1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                                  1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
};
template <> struct ExactDecimal<double> {
    static constexpr std::uint64_t maxMantissa = std::uint64_t{1} << 53;
    static constexpr std::array<double, 23> powers{1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
};

// Decimal places come in runs of six to ten: four digits at a time go into `mantissa` (from
// the bytes' values, so the order they lie in memory does not matter once loaded in order).
inline const char* fourDigitsAtATime(const char* p, const char* end, std::uint64_t& mantissa) {
    while (end - p >= 4) {
        const auto byte = [&](int k) {
            return static_cast<std::uint32_t>(static_cast<unsigned char>(p[k]));
        };
        const std::uint32_t word = byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
        // Every byte from '0' to '9': its high half is 3, and stays 3 when 6 is added.
        if (((word & 0xF0F0F0F0u) | (((word + 0x06060606u) & 0xF0F0F0F0u) >> 4)) != 0x33333333u)
            break;
        const std::uint32_t digits = word - 0x30303030u;
        const std::uint32_t pairs = digits * 10 + (digits >> 8); // bytes 0 and 2: two digits each
        mantissa = mantissa * 10000 + (pairs & 0xFFu) * 100 + ((pairs >> 16) & 0xFFu);
        p += 4;
    }
    return p;
}

// Output tables are nearly all short fixed-point numbers ("-1.234567"), and std::from_chars
// was the largest single cost of reading a long optimisation. When the digits and the
// decimal places both fit the type exactly, one division gives the correctly rounded value,
// the same one from_chars gives; anything else (an exponent, many digits, no digits) is left
// to from_chars. Reads the same prefix from_chars would: [-]digits[.digits].
template <typename Real> bool parseShortDecimal(std::string_view s, Real& value) {
    const char* p = s.data();
    const char* const end = p + s.size();
    const bool negative = p != end && *p == '-';
    if (negative)
        ++p;
    const auto digit = [](char c) { return static_cast<unsigned>(c - '0'); };
    std::uint64_t mantissa = 0;
    const char* const whole = p;
    for (; p != end && digit(*p) <= 9; ++p)
        mantissa = mantissa * 10 + digit(*p);
    std::size_t digits = static_cast<std::size_t>(p - whole);
    std::size_t places = 0;
    if (p != end && *p == '.') {
        const char* const fraction = ++p;
        p = fourDigitsAtATime(p, end, mantissa);
        for (; p != end && digit(*p) <= 9; ++p)
            mantissa = mantissa * 10 + digit(*p);
        places = static_cast<std::size_t>(p - fraction);
        digits += places;
    }
    // Past 19 digits the mantissa may have wrapped; past the limits the division rounds twice.
    if (digits == 0 || digits > 19 || mantissa > ExactDecimal<Real>::maxMantissa ||
        places >= ExactDecimal<Real>::powers.size())
        return false;
    if (p != end && (*p == 'e' || *p == 'E'))
        return false;
    const Real magnitude = static_cast<Real>(mantissa) / ExactDecimal<Real>::powers[places];
    value = negative ? -magnitude : magnitude;
    return true;
}

} // namespace detail

template <typename Real> std::optional<Real> parseReal(std::string_view s) {
    s = trimLeft(s);
    if (!s.empty() && s[0] == '+')
        s.remove_prefix(1);
    Real value = 0;
    if (detail::parseShortDecimal(s, value))
        return value;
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
