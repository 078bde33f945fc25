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
