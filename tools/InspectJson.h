// The JSON line quilleron-inspect writes for one molecule file, and the buffered output it
// is written through. Kept apart from the command line so that benchmarks can time the
// writing on its own.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "model/Molecule.h"
#include "model/Spectrum.h"
#include "semiempirical/Mindo3Job.h"

// Text collected in a large buffer and handed to a C stream in large blocks: a million-atom
// line is some hundred megabytes, written a few bytes at a time.
class JsonOutput {
public:
    explicit JsonOutput(std::FILE* file);
    ~JsonOutput() { flush(); }
    JsonOutput(const JsonOutput&) = delete;
    JsonOutput& operator=(const JsonOutput&) = delete;

    void character(char c) {
        if (used_ == buffer_.size())
            flush();
        buffer_[used_++] = c;
    }
    void text(std::string_view s);
    // A double as nlohmann-json dumps it (shortest text that reads back to the same double,
    // "null" when it is not finite).
    void number(double value);
    void integer(long long value);
    // `"key":`, after a comma unless `first` (which it then clears). Keys are this
    // program's own names, which need no escaping.
    void key(std::string_view name, bool& first) {
        if (!first)
            character(',');
        first = false;
        character('"');
        text(name);
        text("\":");
    }
    // A value serialised by nlohmann-json; bytes that are not UTF-8 (file names and what
    // files print need not be) are written as U+FFFD rather than ending the program.
    void value(const nlohmann::ordered_json& v);
    // Everything written so far goes to the stream.
    void flush();

private:
    // Room for `n` more bytes, n being small.
    char* room(std::size_t n) {
        if (buffer_.size() - used_ < n)
            flush();
        return buffer_.data() + used_;
    }
    std::FILE* file_;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
};

// One JSON object written a member at a time, so that no document of the whole molecule is
// ever built. The keys are this program's own names, which need no escaping.
class ObjectWriter {
public:
    using json = nlohmann::ordered_json;
    explicit ObjectWriter(JsonOutput& out) : out_(out) { out_.character('{'); }
    ~ObjectWriter() { out_.character('}'); }
    ObjectWriter(const ObjectWriter&) = delete;
    ObjectWriter& operator=(const ObjectWriter&) = delete;

    // A value serialised by nlohmann-json.
    void member(const char* key, const json& value);
    // An array of `count` values, each made by `record(i)` when it is written.
    template <typename Record> void array(const char* key, std::size_t count, Record record) {
        records(key, count, [&record](JsonOutput& out, std::size_t i) { out.value(record(i)); });
    }
    // An array of `count` records that `write(out, i)` writes straight into the output: for
    // the arrays that grow with the molecule, where a json value per record would cost more
    // than reading the file.
    template <typename Write> void records(const char* key, std::size_t count, Write write) {
        out_.key(key, first_);
        out_.character('[');
        for (std::size_t i = 0; i < count; ++i) {
            if (i > 0)
                out_.character(',');
            write(out_, i);
        }
        out_.character(']');
    }

private:
    JsonOutput& out_;
    bool first_ = true;
};

// A JSON object of numbers written field by field, the same text as nlohmann-json makes of
// it: NumberRecord(out).field("x", 1.5).field("n", 2).end() writes {"x":1.5,"n":2}.
class NumberRecord {
public:
    explicit NumberRecord(JsonOutput& out) : out_(out) { out_.character('{'); }
    NumberRecord& field(std::string_view key, double value) {
        out_.key(key, first_);
        out_.number(value);
        return *this;
    }
    NumberRecord& field(std::string_view key, int value) {
        out_.key(key, first_);
        out_.integer(value);
        return *this;
    }
    void end() { out_.character('}'); }

private:
    JsonOutput& out_;
    bool first_ = true;
};

// What the command line asks to add to each line.
struct InspectOptions {
    bool frames = false;
    bool spectrum = false;
    bool orbitals = false;
    SpectrumSettings spectrumSettings;
    // MINDO/3
    bool heat = false;
    bool gradient = false;
    bool optimise = false;
    bool frequencies = false;
    Mindo3::JobSettings settings;
};

// Writes the line of one file, line feed included. `dispatch` is the result of reading it.
void writeInspection(JsonOutput& out, const std::string& file, const Molecule& molecule,
                     int dispatch, const InspectOptions& options);
