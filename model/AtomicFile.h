// Writing a whole file so that readers never see half of it: the one writer behind every
// file the program saves (XYZ geometries and frames, mode animations, spectra as CSV, and
// volumetric data such as cube files).
#pragma once

#include <string>
#include <string_view>

// Writes `content` to a new temporary file in the folder of `path` (named ".NAME.XXXXXX"),
// flushes it to the disk (fsync) and renames it over `path`, so that `path` holds either its
// old content or all of the new one, never a part, even when the program or the machine stops
// in between. A file written over keeps its permission bits; a new file gets those of any new
// file (0666 less the umask). On failure the temporary file is removed, `path` is left as it
// was, false is returned and, when `error` is given, it receives one line saying what failed:
// "Could not write 'PATH': REASON."
bool writeFileAtomically(const std::string& path, std::string_view content, std::string* error);

// The same for a file made piece by piece, which need never be held whole in memory: the
// pieces go to the temporary file as they come, and commit() puts it in place. A writer
// destroyed without a commit removes its temporary file and leaves `path` as it was.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(std::string path);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // False once anything failed; the first failure is what commit() reports.
    bool write(std::string_view bytes);
    // Flushes, renames over `path`; false with the one line of writeFileAtomically else.
    bool commit(std::string* error);
    // Gives up: the temporary file goes, and commit() reports `reason` for `path`.
    void abandon(const std::string& reason);

private:
    void fail();
    void discard();

    std::string path_, temporary_;
    int descriptor_ = -1;
    std::string failure_; // the first failure's reason; empty while all went well
};
