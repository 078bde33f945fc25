// The atomic file writer: a temporary file beside the target, fsync, rename; in place where
// the folder takes no new file. Whole contents and contents made piece by piece alike.
#include "model/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// As many links as the kernel follows in one path before it gives up with ELOOP.
constexpr int maxLinksFollowed = 40;

// An open file that is closed on every way out; `close()` reports what closing found, as on
// network file systems a failed write may show only there.
class Descriptor {
public:
    explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
    ~Descriptor() {
        if (descriptor_ >= 0)
            ::close(descriptor_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return descriptor_; }
    bool valid() const { return descriptor_ >= 0; }
    // Hands the file over to its new keeper.
    int release() {
        const int descriptor = descriptor_;
        descriptor_ = -1;
        return descriptor;
    }
    bool close() {
        const int descriptor = descriptor_;
        descriptor_ = -1;
        return ::close(descriptor) == 0;
    }

private:
    int descriptor_;
};

// The file a save means: through symbolic links (and chains of them) to their target, so
// that a link saved over stays a link. A link to nothing yet names the file to create.
bool followLinks(fs::path& file) {
    for (int followed = 0; followed < maxLinksFollowed; ++followed) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(file, error)))
            return true;
        const fs::path target = fs::read_symlink(file, error);
        if (error) {
            errno = error.value();
            return false;
        }
        file = target.is_absolute() ? target : file.parent_path() / target;
    }
    errno = ELOOP;
    return false;
}

// A new file in `folder` under a short name of its own: a name derived from the target's
// would pass the file system's 255-byte limit for long names. Created with 0666 less the
// umask, as any new document.
Descriptor createTemporary(const fs::path& folder, std::string& name) {
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string suffix;
        for (int i = 0; i < 8; ++i)
            suffix += letters[random() % (sizeof letters - 1)];
        name = (folder / (".quilleron-" + suffix)).string();
        const int descriptor = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor >= 0 || errno != EEXIST)
            return Descriptor(descriptor);
    }
    return Descriptor(-1);
}

bool writeAll(int descriptor, std::string_view content) {
    while (!content.empty()) {
        const ssize_t written = ::write(descriptor, content.data(), content.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        content.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool readAll(int descriptor, std::string& content) {
    char block[65536];
    for (;;) {
        const ssize_t got = ::read(descriptor, block, sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        content.append(block, static_cast<std::size_t>(got));
    }
}

// Replaces the whole content of an open file with `content`, flushed to the disk.
bool overwrite(int descriptor, std::string_view content) {
    return ::lseek(descriptor, 0, SEEK_SET) == 0 && writeAll(descriptor, content) &&
           ::ftruncate(descriptor, static_cast<off_t>(content.size())) == 0 &&
           ::fsync(descriptor) == 0;
}

// Gives the new file what the old one had: its owner (where this user may give it; root
// saving a user's file leaves it theirs), its permission bits (after the owner, which clears
// the set-id bits) and its extended attributes, among them access lists and labels. What
// cannot be copied is left as a new file has it.
void copyAttributes(const std::string& from, const struct stat& old, int to) {
    static_cast<void>(::fchown(to, old.st_uid, old.st_gid) == 0 ||
                      ::fchown(to, static_cast<uid_t>(-1), old.st_gid) == 0);
    ::fchmod(to, old.st_mode & 07777);
    const ssize_t listSize = ::listxattr(from.c_str(), nullptr, 0);
    if (listSize <= 0)
        return;
    std::string names(static_cast<std::size_t>(listSize), '\0');
    const ssize_t listed = ::listxattr(from.c_str(), names.data(), names.size());
    if (listed <= 0)
        return;
    names.resize(static_cast<std::size_t>(listed));
    for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
        const char* name = names.c_str() + at;
        const ssize_t size = ::getxattr(from.c_str(), name, nullptr, 0);
        if (size < 0)
            continue;
        std::string value(static_cast<std::size_t>(size), '\0');
        const ssize_t got = ::getxattr(from.c_str(), name, value.data(), value.size());
        if (got >= 0)
            ::fsetxattr(to, name, value.data(), static_cast<std::size_t>(got), 0);
    }
}

// Where the folder takes no new file while the file itself may be written (a shared folder,
// a file handed over by its owner), the file is written over in place. Its old content is
// first set aside in the temporary folder: a write that fails half-way puts it back, and
// should the program or the machine stop in between, the copy is still there.
bool writeInPlace(const fs::path& file, std::string_view content) {
    Descriptor target(::open(file.c_str(), O_RDWR | O_CLOEXEC));
    std::string old;
    if (!target.valid() || !readAll(target.get(), old))
        return false;
    std::error_code noTemporaryFolder;
    std::string asideName;
    Descriptor aside = createTemporary(fs::temp_directory_path(noTemporaryFolder), asideName);
    if (!aside.valid() || !writeAll(aside.get(), old) || ::fsync(aside.get()) != 0 ||
        !aside.close()) {
        const int reason = errno;
        if (!asideName.empty())
            ::unlink(asideName.c_str());
        errno = reason;
        return false;
    }
    if (overwrite(target.get(), content) && target.close()) {
        ::unlink(asideName.c_str());
        return true;
    }
    const int reason = errno;
    if (target.valid() && overwrite(target.get(), old))
        ::unlink(asideName.c_str());
    errno = reason;
    return false;
}

} // namespace

AtomicFileWriter::AtomicFileWriter(std::string path) : path_(std::move(path)) {
    fs::path file(path_);
    if (!followLinks(file)) {
        fail(errno);
        return;
    }
    file_ = file.string();
    struct stat old {};
    const bool exists = ::stat(file.c_str(), &old) == 0;
    // A device or a pipe is written to: renaming over it would replace it by a file. They
    // take no fsync.
    if (exists && !S_ISREG(old.st_mode)) {
        descriptor_ = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
        if (descriptor_ < 0)
            fail(errno);
        else
            way_ = Way::direct;
        return;
    }
    fs::path folder = file.parent_path();
    if (folder.empty())
        folder = ".";
    Descriptor temporary = createTemporary(folder, temporary_);
    if (!temporary.valid()) {
        const int reason = errno;
        temporary_.clear();
        if (exists && (reason == EACCES || reason == EPERM || reason == ENOSPC || reason == EDQUOT))
            way_ = Way::inPlace;
        else
            fail(reason);
        return;
    }
    if (exists)
        copyAttributes(file_, old, temporary.get());
    descriptor_ = temporary.get();
    static_cast<void>(temporary.release());
    way_ = Way::temporary;
}

AtomicFileWriter::~AtomicFileWriter() {
    discard();
}

void AtomicFileWriter::fail(int reason) {
    if (failure_.empty())
        failure_ = std::strerror(reason);
    discard();
}

void AtomicFileWriter::discard() {
    if (descriptor_ >= 0)
        ::close(descriptor_);
    descriptor_ = -1;
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
    temporary_.clear();
    pending_.clear();
}

void AtomicFileWriter::abandon(const std::string& reason) {
    if (failure_.empty())
        failure_ = reason;
    discard();
}

bool AtomicFileWriter::write(std::string_view bytes) {
    if (!failure_.empty())
        return false;
    // In place, the old content goes back if the new one fails half-way, so the whole new
    // content must be at hand first.
    if (way_ == Way::inPlace)
        pending_.append(bytes);
    else if (!writeAll(descriptor_, bytes))
        fail(errno);
    return failure_.empty();
}

bool AtomicFileWriter::commit(std::string* error) {
    if (failure_.empty()) {
        const int descriptor = descriptor_;
        descriptor_ = -1;
        switch (way_) {
        case Way::direct:
            if (::close(descriptor) != 0)
                fail(errno);
            break;
        case Way::temporary: {
            const bool synced = ::fsync(descriptor) == 0;
            const int syncError = errno;
            const bool closed = ::close(descriptor) == 0;
            if (!synced)
                fail(syncError);
            else if (!closed || ::rename(temporary_.c_str(), file_.c_str()) != 0)
                fail(errno);
            else
                temporary_.clear();
            break;
        }
        case Way::inPlace:
            if (!writeInPlace(file_, pending_))
                fail(errno);
            pending_.clear();
            break;
        }
    }
    if (failure_.empty())
        return true;
    if (error)
        *error = "Could not write '" + path_ + "': " + failure_ + ".";
    return false;
}

bool writeFileAtomically(const std::string& path, std::string_view content, std::string* error) {
    AtomicFileWriter writer(path);
    writer.write(content);
    return writer.commit(error);
}
