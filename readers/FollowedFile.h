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
        restarted, // the document was cleared and read from the start: the first poll, or
                   // the file shrank, was replaced or rewritten
        failed     // the file cannot be read now; the document is left as it was
    };

    // Reads at most about `byteBudget` bytes of what was written since the last poll into
    // `molecule` (always the same document: the one the first poll filled). Output files
    // (Gaussian, GAMESS, MOPAC) and XYZ files are followed by what was appended; other
    // formats are read again whole when they change. Bonds are not perceived here.
    Change poll(Molecule& molecule, std::size_t byteBudget);

    // True when more has been written than the last poll's budget allowed it to read.
    bool pending() const { return pending_; }
    // What failed at the last poll that returned `failed`, in one line.
    const std::string& error() const { return error_; }
    // How far the file has been taken in (bytes).
    std::uint64_t readOffset() const { return resumeOffset_; }

private:
    struct Reader; // the format's reading state, kept between polls

    bool restart(Molecule& molecule, FileFormat format);
    std::uint64_t completeEnd(std::uint64_t from, std::uint64_t wanted, std::uint64_t size);

    std::string path_;
    std::unique_ptr<Reader> reader_;
    bool started_ = false;
    bool pending_ = false;
    std::string error_;
    // Identity of what was read: a replaced, shrunk or rewritten file is read again.
    std::uint64_t device_ = 0, inode_ = 0, size_ = 0;
    std::string head_; // the first bytes, to notice a file written over in place
    std::uint64_t resumeOffset_ = 0;
    std::size_t budgetScale_ = 1; // grows while one block is larger than the budget
};
