// Writing a whole file so that readers never see half of it: the one writer behind every
// file the program saves (XYZ geometries and frames, mode animations, spectra as CSV, and
// volumetric data such as cube files).
#pragma once

#include <string>
#include <string_view>

// Writes `content` to a new temporary file in the folder of `path` (under a short name of its
// own), flushes it to the disk (fsync) and renames it over `path`, so that `path` holds either
// its old content or all of the new one, never a part, even when the program or the machine
// stops in between. A symbolic link is written through: its target takes the content and the
// link stays. A file written over keeps its permission bits, its owner where this user may
// give it away, and its extended attributes; a new file gets the permissions of any new file
// (0666 less the umask). Where the folder takes no new file but the file may be written, the
// file is written in place, its old content set aside in the temporary folder until the new
// one is on the disk and put back when the write fails. A device or a pipe is written to,
// never replaced. On failure `path` is left as it was, nothing is left beside it, false is
// returned and, when `error` is given, it receives one line saying what failed:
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
    void fail(int reason);
    void discard();

    // Through a temporary file renamed over the target, straight into a device or a pipe, or
    // in place where the folder takes no new file (the content is then held until commit()).
    enum class Way { temporary, direct, inPlace };
    std::string path_, file_, temporary_; // as named, the file written after links, temporary
    Way way_ = Way::temporary;
    int descriptor_ = -1;
    std::string pending_;
    std::string failure_; // the first failure's reason; empty while all went well
};
