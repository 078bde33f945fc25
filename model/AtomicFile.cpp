// The atomic file writer: a temporary file beside the target, fsync, rename.
#include "model/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

AtomicFileWriter::AtomicFileWriter(std::string path) : path_(std::move(path)) {
    namespace fs = std::filesystem;
    const fs::path target(path_);
    fs::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    const std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    descriptor_ = mkstemp(name.data());
    if (descriptor_ < 0)
        fail();
    else
        temporary_ = name.data();
}

AtomicFileWriter::~AtomicFileWriter() {
    discard();
}

void AtomicFileWriter::fail() {
    if (failure_.empty())
        failure_ = std::strerror(errno);
    discard();
}

void AtomicFileWriter::discard() {
    if (descriptor_ >= 0)
        ::close(descriptor_);
    descriptor_ = -1;
    if (!temporary_.empty())
        std::remove(temporary_.c_str());
    temporary_.clear();
}

void AtomicFileWriter::abandon(const std::string& reason) {
    if (failure_.empty())
        failure_ = reason;
    discard();
}

bool AtomicFileWriter::write(std::string_view bytes) {
    while (failure_.empty() && !bytes.empty()) {
        const ssize_t written = ::write(descriptor_, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno != EINTR)
                fail();
            continue;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return failure_.empty();
}

bool AtomicFileWriter::commit(std::string* error) {
    if (failure_.empty()) {
        const int descriptor = descriptor_;
        descriptor_ = -1;
        const bool synced = ::fsync(descriptor) == 0;
        const int syncError = errno;
        const bool closed = ::close(descriptor) == 0;
        if (!synced || !closed) {
            if (!synced)
                errno = syncError;
            fail();
        } else {
            // mkstemp creates the file readable by its owner only: a file written over keeps
            // its permissions, a new one gets those of any new document.
            struct stat existing {};
            if (::stat(path_.c_str(), &existing) == 0) {
                ::chmod(temporary_.c_str(), existing.st_mode & 07777);
            } else {
                const mode_t mask = ::umask(0);
                ::umask(mask);
                ::chmod(temporary_.c_str(), 0666 & ~mask);
            }
            if (std::rename(temporary_.c_str(), path_.c_str()) != 0)
                fail();
            else
                temporary_.clear();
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
