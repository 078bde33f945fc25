// Following a file that a running calculation is still writing: after the first read, each
// poll reads only what was appended, and only whole blocks: a geometry or table still being
// written at the end shows nothing until it is complete.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class Molecule;
enum class FileFormat;

class FollowedFile {
public:
    explicit FollowedFile(std::string path);
    ~FollowedFile();
    FollowedFile(const FollowedFile&) = delete;
    FollowedFile& operator=(const FollowedFile&) = delete;

    enum class Change {
        none,      // nothing new that is complete
        appended,  // more of the file was taken in (new frames, energies, tables ...)
        restarted, // the document was read again from the start: the first poll, or the
                   // file shrank, was replaced or rewritten
        failed     // the file cannot be read now; the document is left as it was
    };

    // Reads at most about `byteBudget` bytes of what was written since the last poll into
    // `molecule` (always the same document: the one the first poll filled). Output files
    // (Gaussian, GAMESS, MOPAC) and XYZ files are followed by what was appended; other
    // formats are read again whole when they change. Bonds are not perceived here.
    Change poll(Molecule& molecule, std::size_t byteBudget);

    // True when more has been written than the last poll's budget allowed it to read.
    bool pending() const { return pending_; }
    // Whether the file has been read at all: a failure before that is a file not written yet.
    bool hasRead() const { return started_; }
    // Whether the last poll found no file under the name: one being written anew may be
    // missing for a moment (removed before the job writes it again).
    bool missing() const { return missing_; }
    // What failed at the last poll that returned `failed`, in one line.
    const std::string& error() const { return error_; }
    // How far the file has been taken in (bytes).
    std::uint64_t readOffset() const { return resumeOffset_; }

private:
    struct Reader; // the format's reading state, kept between polls

    bool restart(Molecule& molecule, FileFormat format);
    Change readWhole(Molecule& molecule);
    std::uint64_t completeEnd(std::uint64_t from, std::uint64_t wanted, std::uint64_t size);
    bool rewrittenBeforeResume() const;
    void rememberTail();
    bool changedSinceWholeRead(std::uint64_t size, std::int64_t modified);

    std::string path_;
    std::unique_ptr<Reader> reader_;
    FileFormat format_{}; // what the file was read as
    bool started_ = false;
    bool pending_ = false;
    bool missing_ = false;
    std::string error_;
    // Identity of what was read: a replaced, shrunk or rewritten file is read again.
    std::uint64_t device_ = 0, inode_ = 0, size_ = 0;
    std::string head_; // the first bytes, to notice a file written over in place
    std::uint64_t resumeOffset_ = 0;
    // A run written again into the same file (`>` keeps the inode) that has already grown
    // past the resume offset: the last bytes taken in before that offset are no longer the same.
    std::uint64_t tailEnd_ = 0, tailSum_ = 0;
    // Formats read whole: the modification time (ns) and checksum of what was read; a
    // rewrite that keeps the size (a cube on the same grid) changes only these.
    std::int64_t modified_ = 0;
    std::uint64_t wholeSum_ = 0;
    // The file was modified within the clock's resolution of being read: another write in
    // the same tick would keep the time, so the checksum is compared until the time is old.
    bool racy_ = false;
    // Size and time at the previous poll: a file read whole is read once it has held still
    // between two polls, not while its writer is half-way through it.
    std::uint64_t seenSize_ = 0;
    std::int64_t seenModified_ = 0;
    std::size_t budgetScale_ = 1; // grows while one block is larger than the budget
};
