// Following a growing output or XYZ file. The readers keep their state between polls; a
// block (an output-file block, an XYZ frame) that the end of the written data cuts off is
// undone and taken again from its first line at a later poll, so nothing half-read shows.
#include "readers/FollowedFile.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include <sys/stat.h>

#include "model/Molecule.h"
#include "readers/FormatDispatch.h"
#include "readers/outputs/OutputBlocks.h"
#include "readers/structures/XyzFrames.h"

namespace {

constexpr std::size_t headBytes = 4096;
constexpr std::size_t tailBytes = 4096;
// How long after a write the file's time may still be the same for another write: far more
// than the coarsest clock tick of the file systems in use.
constexpr std::int64_t racyNanoseconds = 2'000'000'000;

std::string readBytes(const std::string& path, std::uint64_t offset, std::size_t count) {
    std::string bytes(count, '\0');
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return {};
    std::size_t got = 0;
    if (std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0)
        got = std::fread(bytes.data(), 1, count, file);
    std::fclose(file);
    bytes.resize(got);
    return bytes;
}

// FNV-1a over `count` bytes from `offset` (to the end of the file when `count` is larger):
// a change of any byte changes it, which is all the checks need.
std::uint64_t checksumOf(const std::string& path, std::uint64_t offset, std::uint64_t count) {
    std::uint64_t sum = 14695981039346656037ull;
    constexpr std::size_t chunk = 1 << 16;
    for (std::uint64_t done = 0; done < count;) {
        const std::string bytes =
            readBytes(path, offset + done,
                      static_cast<std::size_t>(std::min<std::uint64_t>(chunk, count - done)));
        for (const char c : bytes) {
            sum ^= static_cast<unsigned char>(c);
            sum *= 1099511628211ull;
        }
        if (bytes.size() < chunk)
            break;
        done += bytes.size();
    }
    return sum;
}

std::int64_t modifiedNanoseconds(const struct stat& info) {
    return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 +
           static_cast<std::int64_t>(info.st_mtim.tv_nsec);
}

bool recentlyModified(std::int64_t modified) {
    const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    return now - modified < racyNanoseconds;
}

} // namespace

struct FollowedFile::Reader {
    Reader(const std::string& path, Molecule& m, FileFormat f)
        : format(f), molecule(m), source(path), scan(m, source) {}

    FileFormat format;
    Molecule& molecule;
    LineSource source;
    // Output files.
    output::OutputScan scan;
    output::BlockCheckpoint checkpoint;
    bool resumeAtCheckpoint = false;
    // XYZ files.
    xyz::ScanState xyzState;
    bool resumeAtFrame = false;
    std::uint64_t frameStart = 0;
};

FollowedFile::FollowedFile(std::string path) : path_(std::move(path)) {}
FollowedFile::~FollowedFile() = default;

// The document is cleared only once the file has opened: a file that cannot be read now
// leaves what was shown, and the reader that read it, as they were.
bool FollowedFile::restart(Molecule& molecule, FileFormat format) {
    auto reader = std::make_unique<Reader>(path_, molecule, format);
    if (!reader->source.isOpen()) {
        error_ = "Could not open '" + path_ + "': " + std::strerror(errno) + ".";
        return false;
    }
    molecule = Molecule{};
    reader_ = std::move(reader);
    format_ = format;
    reader_->scan.orbitalNotes.path = path_;
    resumeOffset_ = 0;
    tailEnd_ = 0;
    budgetScale_ = 1;
    head_.clear();
    return true;
}

// A format read whole is read into a document of its own, which takes the place of the
// shown one only when the read succeeded. The checksum is taken first: a write during the
// read then shows as a change at the next poll.
FollowedFile::Change FollowedFile::readWhole(Molecule& molecule) {
    pending_ = false;
    const std::uint64_t sum = checksumOf(path_, 0, UINT64_MAX);
    Molecule fresh;
    int bondsOff = 1;
    std::string message;
    if (!readMoleculeFile(fresh, path_, bondsOff, &message)) {
        error_ = message.empty() ? "Could not read '" + path_ + "'." : message;
        return Change::failed;
    }
    molecule = std::move(fresh);
    wholeSum_ = sum;
    return Change::restarted;
}

// Whether the bytes just before the resume offset differ from those read there.
bool FollowedFile::rewrittenBeforeResume() const {
    if (tailEnd_ == 0)
        return false;
    const std::uint64_t start = tailEnd_ - std::min<std::uint64_t>(tailEnd_, tailBytes);
    return checksumOf(path_, start, tailEnd_ - start) != tailSum_;
}

void FollowedFile::rememberTail() {
    if (tailEnd_ == resumeOffset_)
        return;
    tailEnd_ = resumeOffset_;
    const std::uint64_t start = tailEnd_ - std::min<std::uint64_t>(tailEnd_, tailBytes);
    tailSum_ = checksumOf(path_, start, tailEnd_ - start);
}

// For a format read whole: whether the file differs from what was read. The time and size
// tell that it may have; the checksum, once the file holds still, tells that it did.
bool FollowedFile::changedSinceWholeRead(std::uint64_t size, std::int64_t modified) {
    const bool settled = size == seenSize_ && modified == seenModified_;
    seenSize_ = size;
    seenModified_ = modified;
    if (size == size_ && modified == modified_ && !racy_)
        return false;
    if (!settled)
        return false; // looked at again at the next poll
    if (checksumOf(path_, 0, UINT64_MAX) != wholeSum_)
        return true;
    // Touched, or written with the same bytes: nothing to read.
    size_ = size;
    modified_ = modified;
    racy_ = recentlyModified(modified);
    return false;
}

// The end of the last whole line at or before `from + wanted` (or, when no line ends in
// that stretch, the end of the first line after it), never past `size`.
std::uint64_t FollowedFile::completeEnd(std::uint64_t from, std::uint64_t wanted,
                                        std::uint64_t size) {
    const std::uint64_t end = wanted >= size - std::min(size, from) ? size : from + wanted;
    constexpr std::size_t chunk = 1 << 16;
    // Backwards from `end` for the last line feed.
    for (std::uint64_t stop = end; stop > from;) {
        const std::uint64_t start = stop - std::min<std::uint64_t>(chunk, stop - from);
        const std::string bytes = readBytes(path_, start, static_cast<std::size_t>(stop - start));
        const std::size_t at = bytes.rfind('\n');
        if (at != std::string::npos)
            return start + at + 1;
        if (bytes.size() != stop - start)
            return from;
        stop = start;
    }
    // Forwards: a line longer than the budget is taken whole.
    for (std::uint64_t start = end; start < size; start += chunk) {
        const std::string bytes = readBytes(path_, start, chunk);
        const std::size_t at = bytes.find('\n');
        if (at != std::string::npos)
            return start + at + 1;
        if (bytes.empty())
            break;
    }
    return from;
}

FollowedFile::Change FollowedFile::poll(Molecule& molecule, std::size_t byteBudget) {
    struct stat info {};
    missing_ = false;
    if (::stat(path_.c_str(), &info) != 0) {
        missing_ = errno == ENOENT;
        error_ = "Could not follow '" + path_ + "': " + std::strerror(errno) + ".";
        return Change::failed;
    }
    if (!S_ISREG(info.st_mode)) {
        error_ = "Could not follow '" + path_ + "': not a regular file.";
        return Change::failed;
    }
    const auto size = static_cast<std::uint64_t>(info.st_size);
    const auto device = static_cast<std::uint64_t>(info.st_dev);
    const auto inode = static_cast<std::uint64_t>(info.st_ino);
    const std::int64_t modified = modifiedNanoseconds(info);

    // By content behind an output ending: xtb writes its optimisation as XYZ in "xtbopt.log".
    FileFormat format = formatOfName(path_);
    if (format == FileFormat::output && looksLikeXyz(path_))
        format = FileFormat::xyz;
    const bool followable = format == FileFormat::output || format == FileFormat::xyz;
    bool restarted = !started_ || device != device_ || inode != inode_ || format != format_;
    if (!followable) {
        if (!restarted && !changedSinceWholeRead(size, modified))
            return Change::none;
        const Change change = readWhole(molecule);
        if (change == Change::failed)
            return change;
        started_ = true;
        reader_.reset();
        format_ = format;
        device_ = device;
        inode_ = inode;
        size_ = size;
        modified_ = seenModified_ = modified;
        seenSize_ = size;
        racy_ = recentlyModified(modified);
        return change;
    }

    restarted = restarted || size < size_ || size < resumeOffset_;
    if (!restarted && !head_.empty() && readBytes(path_, 0, head_.size()) != head_)
        restarted = true; // written over in place
    if (!restarted && rewrittenBeforeResume())
        restarted = true; // written again from the start, and already past where we were
    if (!restarted && reader_ && reader_->xyzState.headerless && size != size_)
        restarted = true; // a file without header is one frame: read it again whole
    if (restarted) {
        if (!restart(molecule, format))
            return Change::failed;
        started_ = true;
    }
    device_ = device;
    inode_ = inode;
    size_ = size;
    if (head_.size() < std::min<std::uint64_t>(headBytes, size))
        head_ =
            readBytes(path_, 0, static_cast<std::size_t>(std::min<std::uint64_t>(headBytes, size)));

    Reader& r = *reader_;
    const auto budget = static_cast<std::uint64_t>(std::max<std::size_t>(byteBudget, 1));
    const std::uint64_t wanted =
        budget > UINT64_MAX / budgetScale_ ? UINT64_MAX : budget * budgetScale_;
    const std::uint64_t limit = completeEnd(resumeOffset_, wanted, size);
    const bool cutByBudget = completeEnd(limit, 1, size) > limit; // more whole lines wait
    if (limit <= resumeOffset_) {
        pending_ = false;
        rememberTail();
        return restarted ? Change::restarted : Change::none;
    }
    const std::size_t framesBefore = molecule.frames.size();
    const std::uint64_t before = resumeOffset_;

    r.source.setLimit(limit);
    bool whole = true;
    if (format == FileFormat::output) {
        std::size_t firstMarker = 0;
        if (r.resumeAtCheckpoint) {
            r.source.seek(r.checkpoint.offset);
            r.source.setLimit(limit);
            firstMarker = r.checkpoint.marker;
        }
        molecule.bondsFromFile = 0;
        whole = output::scanLines(r.scan, r.source, firstMarker, &r.checkpoint);
        r.resumeAtCheckpoint = !whole;
        resumeOffset_ = whole ? limit : r.checkpoint.offset;
        // An xtb run that prints no coordinates: once the output names its input structure
        // and that is found, the structure comes first and what was written is read again
        // after it, as a whole read does.
        std::string missing;
        std::vector<Atom> input;
        if (!molecule.hasGeometry && r.scan.state().program == output::Program::xtb)
            input = output::xtbInputStructure(path_, r.scan.state(), missing);
        if (!input.empty() && restart(molecule, format)) {
            Reader& again = *reader_;
            for (std::size_t i = 0; i < input.size(); ++i)
                again.scan.storeFrameAtom(i, input[i]);
            again.scan.endFrame();
            again.source.setLimit(limit);
            whole = output::scanLines(again.scan, again.source, 0, &again.checkpoint);
            again.resumeAtCheckpoint = !whole;
            resumeOffset_ = whole ? limit : again.checkpoint.offset;
            restarted = true;
        }
        if (molecule.hasGeometry)
            reader_->scan.finish(false);
    } else {
        if (r.resumeAtFrame) {
            r.source.seek(r.frameStart);
            r.source.setLimit(limit);
        }
        std::uint64_t frameStart = 0;
        whole = xyz::readFrames(molecule, r.source, r.xyzState, true, frameStart);
        r.resumeAtFrame = !whole;
        if (!whole)
            r.frameStart = frameStart;
        resumeOffset_ = whole ? limit : frameStart;
    }

    // A block larger than the budget is given a larger budget until it fits.
    if (!whole && cutByBudget && resumeOffset_ == before)
        budgetScale_ = std::min<std::size_t>(budgetScale_ * 2, std::size_t{1} << 20);
    else if (resumeOffset_ != before)
        budgetScale_ = 1;
    pending_ = cutByBudget;
    rememberTail();
    if (restarted)
        return Change::restarted;
    return resumeOffset_ != before || molecule.frames.size() != framesBefore ? Change::appended
                                                                             : Change::none;
}
