// Per-element radii and colours shared by bond perception and drawing, and the length units
// of the engine. Each column covers its own range of atomic numbers; a lookup outside that
// range yields a neutral value instead of reading past the table.
#pragma once

#include <array>

namespace ElementTable {

inline constexpr int radiusMaxZ = 98;
inline constexpr int colourMaxZ = 83;
inline constexpr int covalentMaxZ = 96;

// Used for atomic numbers the radius columns do not cover (the readers' 0 and -1 markers,
// numbers above 98): the generic radius of the heavy elements in the table.
inline constexpr float unknownVdwRadius = 2.0f;
inline constexpr float unknownBallRadius = 1.0f;
// Neutral grey, the colour the table gives most heavy elements.
inline constexpr std::array<float, 4> unknownColour{0.8f, 0.8f, 0.8f, 1.0f};

// Beyond the covalent table: the largest radius of its heavy elements' range, no metal.
inline constexpr float unknownCovalentRadius = 1.5f;

float vdwRadius(int atomicNumber);  // angstrom
float ballRadius(int atomicNumber); // angstrom; balls are drawn with half of it
const std::array<float, 4>& elementColour(int atomicNumber); // red, green, blue, alpha
float covalentRadius(int atomicNumber);                      // angstrom (Cordero et al. 2008)
// Whether bonds to this element follow the covalent rule of bond perception.
bool isMetal(int atomicNumber);

} // namespace ElementTable

namespace UnitConstants {
inline constexpr double bohrRadius = 0.5291772108; // angstrom per bohr
inline constexpr double angstromToBohr = 1.0 / bohrRadius;
} // namespace UnitConstants
