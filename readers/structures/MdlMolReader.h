// MDL molfiles: telling them apart from Alchemy MOL files, which share the ending "mol".
#pragma once

#include <string>

enum class MolfileVersion { none, v2000, v3000 };

// The version that the counts line (the fourth line) names at its end, "V2000" or "V3000";
// `none` when the file cannot be opened, is shorter, or names neither.
MolfileVersion molfileVersion(const std::string& path);
