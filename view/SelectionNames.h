// The names under which the selection pass records atoms and bonds: one 32-bit name carries
// the kind in its lowest bit and the index above it, so no atom can pose as a bond whatever
// the size of the molecule.
#pragma once

#include <GL/gl.h>

#include <cstddef>
#include <limits>

// Recorded for what cannot be picked (the axes).
inline constexpr GLuint unpickableName = 0;
// Atoms 2 + 2i, bonds 3 + 2k: even and odd names from 2 on.
inline constexpr GLuint firstNamedIndexOffset = 2;
// The largest index a name can carry.
inline constexpr std::size_t largestNamedIndex = (std::numeric_limits<GLuint>::max() - 4) / 2;

inline GLuint atomSelectionName(std::size_t atomIndex) {
    return atomIndex <= largestNamedIndex ? static_cast<GLuint>(2 * atomIndex + 2) : unpickableName;
}

inline GLuint bondSelectionName(std::size_t bondIndex) {
    return bondIndex <= largestNamedIndex ? static_cast<GLuint>(2 * bondIndex + 3) : unpickableName;
}

// What a recorded name stands for.
struct SelectionTarget {
    enum class Kind { nothing, atom, bond };
    Kind kind = Kind::nothing;
    std::size_t index = 0;
};

inline SelectionTarget selectionTarget(GLuint name) {
    if (name < firstNamedIndexOffset || name == std::numeric_limits<GLuint>::max())
        return {};
    const std::size_t index = (name - firstNamedIndexOffset) / 2;
    return {name % 2 == 0 ? SelectionTarget::Kind::atom : SelectionTarget::Kind::bond, index};
}
