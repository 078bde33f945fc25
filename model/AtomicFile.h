// Writing a whole file so that readers never see half of it: the one writer behind every
// file the program saves (XYZ geometries and frames, mode animations, spectra as CSV, and
// volumetric data such as cube files).
#pragma once

#include <string>
#include <string_view>

// Writes `content` to a new temporary file in the folder of `path` (named ".NAME.XXXXXX"),
// flushes it to the disk (fsync) and renames it over `path`, so that `path` holds either its
// old content or all of the new one, never a part, even when the program or the machine stops
// in between. A file written over keeps its permission bits; a new file gets those of any new
// file (0666 less the umask). On failure the temporary file is removed, `path` is left as it
// was, false is returned and, when `error` is given, it receives one line saying what failed:
// "Could not write 'PATH': REASON."
bool writeFileAtomically(const std::string& path, std::string_view content, std::string* error);
