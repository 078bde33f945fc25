// What every benchmark measures with: wall time since a start, and the process's peak memory.
#pragma once

#include <chrono>

#include <sys/resource.h>

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

inline double millisecondsSince(Clock::time_point start) {
    return 1e3 * secondsSince(start);
}

// The largest resident set so far, in megabytes (getrusage gives kilobytes on Linux).
inline double peakResidentMB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}
