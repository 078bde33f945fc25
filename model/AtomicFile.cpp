// The atomic file writer: a temporary file beside the target, fsync, rename.
#include "model/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

bool fail(const std::string& path, std::string* error) {
    if (error)
        *error = "Could not write '" + path + "': " + std::strerror(errno) + ".";
    return false;
}

} // namespace

bool writeFileAtomically(const std::string& path, std::string_view content, std::string* error) {
    namespace fs = std::filesystem;
    const fs::path target(path);
    fs::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    const std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int descriptor = mkstemp(name.data());
    if (descriptor < 0)
        return fail(path, error);
    const std::string temporary(name.data());
    std::string_view rest = content;
    while (!rest.empty()) {
        const ssize_t written = ::write(descriptor, rest.data(), rest.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            fail(path, error);
            ::close(descriptor);
            std::remove(temporary.c_str());
            return false;
        }
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
    if (::fsync(descriptor) != 0 || ::close(descriptor) != 0) {
        fail(path, error);
        std::remove(temporary.c_str());
        return false;
    }
    // mkstemp creates the file readable by its owner only: a file written over keeps its
    // permissions, a new one gets those of any new document.
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0) {
        ::chmod(temporary.c_str(), existing.st_mode & 07777);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::chmod(temporary.c_str(), 0666 & ~mask);
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        fail(path, error);
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}
