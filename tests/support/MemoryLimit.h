// Work run in a child process whose address space may grow only so far beyond what it
// already holds: what a machine short of memory does to a program, without taking the
// memory from the machine.
#pragma once

#include <cstdio>
#include <functional>
#include <new>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// AddressSanitizer reserves terabytes of address space: no limit can be set under it, so the
// tests that need one are left out of such a build (the plain build runs them).
#if defined(__SANITIZE_ADDRESS__)
#define QUILLERON_MEMORY_LIMIT_WORKS 0
#else
#define QUILLERON_MEMORY_LIMIT_WORKS 1
#endif

// What the child ends with when `work` throws.
constexpr int outOfMemory = 90;
constexpr int otherException = 91;

// The exit status of `work` in a child limited to `extraBytes` more address space, or 128 +
// the signal that ended it.
inline int exitStatusWithMemoryLimit(std::size_t extraBytes, const std::function<int()>& work) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        std::size_t kilobytes = 0;
        if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
            char line[256];
            while (std::fgets(line, sizeof line, status))
                if (std::sscanf(line, "VmSize: %zu kB", &kilobytes) == 1)
                    break;
            std::fclose(status);
        }
        const rlimit limit{kilobytes * 1024 + extraBytes, kilobytes * 1024 + extraBytes};
        if (kilobytes == 0 || ::setrlimit(RLIMIT_AS, &limit) != 0)
            ::_exit(99);
        // Nothing may leave the child: the test framework would go on running in it.
        try {
            ::_exit(work());
        } catch (const std::bad_alloc&) {
            ::_exit(outOfMemory);
        } catch (...) {
            ::_exit(otherException);
        }
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
