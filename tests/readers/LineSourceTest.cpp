// The line source every reader uses: line ends, blank lines, line limits and the end.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "readers/LineSource.h"
#include "readers/TextFields.h"
#include "support/TempFile.h"

namespace {

std::vector<std::string> readAll(const std::string& contents, std::size_t limit) {
    const TempFile file("lines.txt", contents);
    LineSource source(file.path());
    std::vector<std::string> lines;
    while (source.next(limit))
        lines.emplace_back(source.line());
    return lines;
}

} // namespace

TEST(LineSource, LineEnds) {
    using Lines = std::vector<std::string>;
    struct Case {
        const char* name;
        std::string contents;
        std::size_t limit;
        Lines expected;
    } const cases[] = {
        {"LF", "a\n\nb\n", LineSource::noLimit, {"a", "", "b"}},
        {"CR LF keeps blank lines blank", "a\r\n\r\nb\r\n", LineSource::noLimit, {"a", "", "b"}},
        {"no final line end", "a\nb", LineSource::noLimit, {"a", "b"}},
        {"a CR inside a line stays", "a\rb\n", LineSource::noLimit, {"a\rb"}},
        {"long lines are split at the limit", "abcdefgh\nij\n", 3, {"abc", "def", "gh", "ij"}},
        {"a line of exactly the limit is not followed by a blank",
         "abc\n\nd\n",
         3,
         {"abc", "", "d"}},
        {"CR LF at the limit", "abc\r\nd\r\n", 3, {"abc", "d"}},
        {"empty file", "", LineSource::noLimit, {}},
        {"a single line end", "\n", LineSource::noLimit, {""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readAll(c.contents, c.limit), c.expected) << c.name;
}

TEST(LineSource, LongLinesAcrossBufferBoundaries) {
    const std::string longLine(300000, 'x');
    const auto lines = readAll(longLine + "\r\nshort\n" + longLine, LineSource::noLimit);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], longLine);
    EXPECT_EQ(lines[1], "short");
    EXPECT_EQ(lines[2], longLine);
    EXPECT_EQ(readAll(longLine + "\n", 99).size(), (longLine.size() + 98) / 99);
}

TEST(LineSource, SkipAtEndAndRewind) {
    const TempFile file("lines.txt", "1\n2\n3\n");
    LineSource source(file.path());
    ASSERT_TRUE(source.isOpen());
    EXPECT_TRUE(source.skip(2));
    EXPECT_FALSE(source.atEnd());
    ASSERT_TRUE(source.next());
    EXPECT_EQ(source.line(), "3");
    EXPECT_TRUE(source.atEnd());
    EXPECT_FALSE(source.next());
    EXPECT_FALSE(source.skip(1));
    source.rewind();
    ASSERT_TRUE(source.next());
    EXPECT_EQ(source.line(), "1");
    EXPECT_FALSE(LineSource("/nonexistent/file").isOpen());
}

TEST(TextFields, FieldsColumnsAndNumbers) {
    const text::Fields fields("  C   1.5\t-2e-3  x ");
    ASSERT_EQ(fields.size(), 4u);
    EXPECT_EQ(fields[0], "C");
    EXPECT_EQ(fields[3], "x");
    EXPECT_EQ(fields[4], "");
    EXPECT_EQ(text::column("abcdef", 2, 3), "cde");
    EXPECT_EQ(text::column("abcdef", 4, 8), "ef");
    EXPECT_EQ(text::column("abc", 3, 2), "");
    EXPECT_EQ(text::parseInt(" +42x"), 42);
    EXPECT_EQ(text::parseInt("-7"), -7);
    EXPECT_EQ(text::parseInt("x"), std::nullopt);
    EXPECT_EQ(text::parseInt("99999999999"), std::nullopt);
    EXPECT_EQ(text::parseFloat(" 1.25 "), 1.25f);
    EXPECT_EQ(text::parseDouble("-2e-3"), -2e-3);
    EXPECT_EQ(text::parseDouble(""), std::nullopt);
    double kept = 3.0;
    EXPECT_FALSE(text::parseInto(kept, "abc", text::parseDouble));
    EXPECT_EQ(kept, 3.0);
}

// Numbers are read by a short path for plain decimals and by std::from_chars otherwise; the
// two must agree to the bit (the sign of zero included) and on what is no number at all.
template <typename Real> void expectSameAsFromChars(const std::string& s) {
    std::string_view rest = text::trimLeft(s);
    if (!rest.empty() && rest[0] == '+')
        rest.remove_prefix(1);
    Real expected = 0;
    const auto [ptr, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), expected);
    (void)ptr;
    const std::optional<Real> got = text::parseReal<Real>(s);
    ASSERT_EQ(got.has_value(), ec == std::errc{}) << '"' << s << '"';
    if (got) {
        EXPECT_EQ(std::signbit(*got), std::signbit(expected)) << '"' << s << '"';
        if (std::isnan(expected))
            EXPECT_TRUE(std::isnan(*got)) << '"' << s << '"';
        else
            EXPECT_EQ(*got, expected) << '"' << s << '"';
    }
}

TEST(TextFields, NumbersReadAsFromCharsReadsThem) {
    for (const char* s : {"0",
                          "-0",
                          "-0.000",
                          "+1.5",
                          ".5",
                          "-.5",
                          "5.",
                          "-",
                          ".",
                          "-.",
                          "1.2.3",
                          "1.5D-03",
                          "1e5",
                          "1.5E+2x",
                          "16777216",
                          "16777217",
                          "-0.16777217",
                          "0.1",
                          "0.3",
                          "2.675",
                          "0.0000000001",
                          "0.00000000001",
                          "123456789012345678901",
                          "9007199254740993",
                          "1.7976931348623157",
                          "  -12.345678  ",
                          "****",
                          "nan",
                          "-inf",
                          "12abc"}) {
        expectSameAsFromChars<float>(s);
        expectSameAsFromChars<double>(s);
    }
    // Random decimals of every length up to past both types' limits, with or without a
    // sign, point, exponent or trailing text.
    std::mt19937 random(20261217);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int k = 0; k < 20000; ++k) {
        std::string s(static_cast<std::size_t>(pick(3)), ' ');
        s += pick(3) == 0 ? "-" : "";
        for (int d = pick(12); d > 0; --d)
            s += static_cast<char>('0' + pick(10));
        if (pick(4) != 0) {
            s += '.';
            for (int d = pick(16); d > 0; --d)
                s += static_cast<char>('0' + pick(10));
        }
        if (pick(8) == 0)
            s += "e-" + std::to_string(pick(40));
        if (pick(8) == 0)
            s += "D+02";
        expectSameAsFromChars<float>(s);
        expectSameAsFromChars<double>(s);
    }
}

// Lines are split eight blanks at a time where they can be: every run of blanks, of any
// kind and length, and every field must come out as one character at a time finds them.
TEST(TextFields, FieldsOfRandomLinesAsCharacterByCharacter) {
    std::mt19937 random(17);
    const std::string alphabet = "    \t\r\v\f\n-.0123456789abcXYZ*\xe9";
    for (int k = 0; k < 20000; ++k) {
        std::string line;
        // Random lengths, so that lines end at every place within a block of eight.
        for (auto n = random() % 120; n > 0; --n) {
            // Long runs of spaces, as between the columns of a table.
            if (random() % 6 == 0)
                line.append(random() % 20, ' ');
            line += alphabet[random() % alphabet.size()];
        }
        std::vector<std::string_view> expected;
        for (std::size_t i = 0; i < line.size();) {
            if (text::isBlank(line[i])) {
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j < line.size() && !text::isBlank(line[j]))
                ++j;
            expected.emplace_back(line.data() + i, j - i);
            i = j;
        }
        const text::Fields fields(line);
        ASSERT_EQ(fields.size(), std::min(expected.size(), text::Fields::capacity)) << line;
        for (std::size_t i = 0; i < fields.size(); ++i)
            ASSERT_EQ(fields[i], expected[i]) << line;
    }
    for (const char c : std::string(" \t\n\v\f\r"))
        EXPECT_TRUE(text::isBlank(c)) << int(c);
    for (int c = -128; c < 128; ++c) {
        if (c != ' ' && !(c >= '\t' && c <= '\r')) {
            EXPECT_FALSE(text::isBlank(static_cast<char>(c))) << c;
        }
    }
}

TEST(LineSource, LineStaysReadableWhenTheEndIsTested) {
    // The last line of a buffer fill, then a look at the end that refills the buffer.
    const std::string first(65535, 'a');
    const TempFile file("lines.txt", first + "\n" + std::string(70000, 'b') + "\nc\n");
    LineSource source(file.path());
    ASSERT_TRUE(source.next());
    EXPECT_FALSE(source.atEnd());
    EXPECT_EQ(source.line(), first);
    ASSERT_TRUE(source.next());
    EXPECT_EQ(source.line(), std::string(70000, 'b'));
    ASSERT_TRUE(source.next());
    EXPECT_TRUE(source.atEnd());
    EXPECT_EQ(source.line(), "c");
}

// Following a growing file: the source ends at a byte limit as at the end of the file, goes
// on when the limit grows, knows where each line starts, and can start again at a line.
TEST(LineSource, LimitOffsetsAndSeek) {
    const std::string text = "first\r\nsecond\nthird line\n";
    const TempFile file("lines.txt", text);
    LineSource source(file.path());
    EXPECT_EQ(source.bytesLeft(), text.size());
    source.setLimit(text.find("second"));
    EXPECT_EQ(source.bytesLeft(), text.find("second"));
    ASSERT_TRUE(source.next());
    EXPECT_EQ(source.line(), "first");
    EXPECT_EQ(source.lineOffset(), 0u);
    EXPECT_EQ(source.bytesLeft(), 0u);
    EXPECT_FALSE(source.exhausted());
    EXPECT_FALSE(source.next());
    EXPECT_TRUE(source.exhausted());

    source.setLimit(text.size());
    source.clearExhausted();
    ASSERT_TRUE(source.next());
    EXPECT_EQ(source.line(), "second");
    EXPECT_EQ(source.lineOffset(), text.find("second"));
    ASSERT_TRUE(source.next());
    EXPECT_EQ(source.line(), "third line");
    EXPECT_EQ(source.nextOffset(), text.size());
    EXPECT_EQ(source.bytesLeft(), 0u);

    source.seek(text.find("second"));
    source.setLimit(text.size());
    ASSERT_TRUE(source.next());
    EXPECT_EQ(source.line(), "second");
    EXPECT_EQ(source.lineOffset(), text.find("second"));
}
