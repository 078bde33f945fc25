// The inspector's direct JSON writing: numbers and records written without json values must
// be the very text nlohmann-json makes of the same values, and the output buffer must carry
// text of any length whole.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "tools/InspectJson.h"

namespace {

using json = nlohmann::ordered_json;

// What `write` puts through a JsonOutput into a real stream.
template <typename Write> std::string written(Write write) {
    // A real temporary stream puts the text through the same write path the inspector uses; if
    // none can be made, the returned marker text can never equal a dump, so each check fails
    // rather than crashes.
    std::FILE* file = std::tmpfile();
    if (!file)
        return "(no temporary file)";
    {
        // The inner scope destroys out before the size is read, so ftell counts only what has
        // reached the file by the time the writer is gone.
        JsonOutput out(file);
        write(out);
    }
    // The stream position after the writes is the byte count, because tmpfile starts at position
    // zero and each write advances it.
    std::string text(static_cast<std::size_t>(std::ftell(file)), '\0');
    std::rewind(file);
    const std::size_t n = std::fread(text.data(), 1, text.size(), file);
    std::fclose(file);
    // Shrinking to what fread returned drops any tail it did not fill, leaving no stray zero bytes
    // to compare.
    text.resize(n);
    return text;
}

// Every value is checked against json(value).dump() itself, so the cases include negative zero,
// subnormals, DBL_MAX, NaN and both infinities, which nlohmann-json dumps as null.
TEST(InspectJson, NumbersAsNlohmannJsonDumpsThem) {
    const double doubles[] = {0.0,
                              -0.0,
                              1.0,
                              -2.0,
                              0.1,
                              0.11000005094266627,
                              1e-5,
                              1.5e-4,
                              123456789012345.0,
                              1234567890123456.0,
                              1e16,
                              1e21,
                              -123456.78901234567,
                              1e-300,
                              std::numeric_limits<double>::denorm_min(),
                              DBL_MAX,
                              -DBL_MAX,
                              std::nan(""),
                              HUGE_VAL,
                              -HUGE_VAL};
    for (double value : doubles)
        EXPECT_EQ(written([value](JsonOutput& out) { out.number(value); }), json(value).dump())
            << value;
    // LLONG_MIN has no positive counterpart in long long, so together with LLONG_MAX it tests both
    // ends of the integer path.
    for (long long value : {0LL, 7LL, -1LL, 1000002LL, static_cast<long long>(INT_MIN),
                            static_cast<long long>(INT_MAX), LLONG_MIN, LLONG_MAX})
        EXPECT_EQ(written([value](JsonOutput& out) { out.integer(value); }), json(value).dump())
            << value;
}

// The expected document is an ordered_json, so its members must appear in the order they are
// written here.
TEST(InspectJson, RecordsAndObjectsAsTheirDocument) {
    const std::string text = written([](JsonOutput& out) {
        ObjectWriter object(out);
        // The name holds a UTF-8 é and double quotes, so the escaping must match the dump byte for
        // byte.
        object.member("file", "caf\xc3\xa9 \"1\".xyz");
        object.records("atoms", 2, [](JsonOutput& o, std::size_t i) {
            NumberRecord(o).field("atomicNumber", 6 + static_cast<int>(i)).field("x", -0.5).end();
        });
        // Zero records must still give an empty array, not a missing member.
        object.records("none", 0, [](JsonOutput&, std::size_t) {});
        // The pairs come from json values, so directly written members and dumped values are mixed
        // in one object.
        object.array("pairs", 1, [](std::size_t) { return json{{"value", 1.0}, {"energy", 2}}; });
    });
    const json expected{
        {"file", "caf\xc3\xa9 \"1\".xyz"},
        {"atoms", {json{{"atomicNumber", 6}, {"x", -0.5}}, json{{"atomicNumber", 7}, {"x", -0.5}}}},
        {"none", json::array()},
        {"pairs", {json{{"value", 1.0}, {"energy", 2}}}}};
    EXPECT_EQ(text, expected.dump());
}

// Text longer than the buffer, and many small pieces across its end, arrive whole and in order.
TEST(InspectJson, OutputLongerThanTheBuffer) {
    // A 3,000,000-byte string and 400,000 small numbers, each followed by a comma, make the output
    // far longer than any single buffer fill.
    const std::string large(3'000'000, 'a');
    std::string expected;
    const std::string text = written([&](JsonOutput& out) {
        for (int i = 0; i < 400'000; ++i) {
            out.number(0.25 * i);
            out.character(',');
            expected += json(0.25 * i).dump() + ",";
        }
        out.text(large);
        out.character('!');
    });
    expected += large + "!";
    // The sizes are compared first so that a failure reports lengths; the whole-text check uses
    // EXPECT_TRUE so a mismatch does not print megabytes.
    EXPECT_EQ(text.size(), expected.size());
    EXPECT_TRUE(text == expected);
}

} // namespace
