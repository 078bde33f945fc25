// The line source every reader uses: line ends, blank lines, line limits and the end.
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
