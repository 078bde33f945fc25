// MDL molfiles and SD files: telling them apart from Alchemy MOL files, which share the ending
// "mol", and reading them.
#pragma once

#include <string>

class Molecule;

enum class MolfileVersion { none, v2000, v3000 };

// The version that the counts line (the fourth line) names at its end, "V2000" or "V3000";
// `none` when the file cannot be opened, is shorter, or names neither.
MolfileVersion molfileVersion(const std::string& path);

// Every record of a molfile or SD file, V2000 or V3000: atoms, bonds with their orders, charges
// (the atom block's, or "M  CHG" lines), the title and the data items ("> <NAME>"). 0 on
// success; -1 when the file cannot be opened or ends inside a record's atom or bond block,
// with `message` (when given) naming the file and line.
int readMdlFile(Molecule& molecule, const std::string& path, std::string* message);
