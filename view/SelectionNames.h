// The names under which the selection pass records atoms and bonds.
#pragma once

#include <FL/gl.h>

#include <cstddef>
#include <limits>

inline constexpr GLuint firstAtomName = 1000;
inline constexpr GLuint firstBondName = 3000;
// Recorded for what cannot be picked; names below firstAtomName change nothing.
inline constexpr GLuint unpickableName = 0;

// Atom names must stay below the bond names, so only the first 2000 atoms can carry one;
// later atoms are recorded as unpickable instead of posing as bonds.
inline GLuint atomSelectionName(std::size_t atomIndex) {
    return atomIndex < firstBondName - firstAtomName
               ? firstAtomName + static_cast<GLuint>(atomIndex)
               : unpickableName;
}

inline GLuint bondSelectionName(std::size_t bondIndex) {
    return bondIndex < std::numeric_limits<GLuint>::max() - firstBondName
               ? firstBondName + static_cast<GLuint>(bondIndex)
               : unpickableName;
}
