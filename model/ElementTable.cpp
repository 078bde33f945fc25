// The element table: van der Waals and ball radii (Z 1..98) and colours (Z 1..83).
#include "model/ElementTable.h"

namespace ElementTable {
namespace {

// Angstrom, indexed by Z (entry 0 unused).
// clang-format off
constexpr float vdwRadii[radiusMaxZ + 1] = {
    0.0f, 1.2f, 1.4f, 1.82f, 2.1f, 1.9f, 1.7f, 1.55f, 1.52f, 1.47f,
    1.54f, 2.27f, 1.73f, 2.3f, 2.1f, 1.8f, 1.8f, 1.75f, 1.88f, 2.75f,
    2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 1.63f, 1.4f,
    1.39f, 1.87f, 2.0f, 1.85f, 1.9f, 1.85f, 2.02f, 2.0f, 2.0f, 2.0f,
    2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 1.63f, 1.72f, 1.58f, 1.93f,
    2.17f, 2.0f, 2.06f, 1.98f, 2.16f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f,
    2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f,
    2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 1.72f, 2.15f,
    1.55f, 1.96f, 2.02f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f,
    2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f,
};

// Angstrom, indexed by Z (entry 0 unused).
constexpr float ballRadii[radiusMaxZ + 1] = {
    0.0f, 0.43f, 0.74f, 0.88f, 0.55f, 1.03f, 0.9f, 0.88f, 0.88f, 0.84f,
    0.83f, 1.17f, 1.3f, 1.55f, 1.4f, 1.25f, 1.22f, 1.19f, 1.0f, 1.53f,
    1.19f, 1.64f, 1.67f, 1.53f, 1.55f, 1.55f, 1.54f, 1.53f, 1.7f, 1.72f,
    1.65f, 1.42f, 1.37f, 1.41f, 1.42f, 1.41f, 1.07f, 1.67f, 1.32f, 1.98f,
    1.76f, 1.68f, 1.67f, 1.55f, 1.6f, 1.65f, 1.7f, 1.79f, 1.89f, 1.83f,
    1.66f, 1.66f, 1.67f, 1.6f, 1.75f, 1.87f, 1.54f, 2.07f, 2.03f, 2.02f,
    2.01f, 2.0f, 2.0f, 2.19f, 1.99f, 1.96f, 1.95f, 1.94f, 1.93f, 1.92f,
    2.14f, 1.92f, 1.77f, 1.63f, 1.57f, 1.55f, 1.57f, 1.52f, 1.7f, 1.7f,
    1.9f, 1.75f, 1.74f, 1.74f, 1.88f, 0.2f, 0.2f, 0.2f, 2.1f, 2.08f,
    1.99f, 1.81f, 1.78f, 1.75f, 0.2f, 1.71f, 0.2f, 0.2f, 1.73f,
};
// clang-format on

using Rgba = std::array<float, 4>;

const Rgba& colourOf(int z) {
    // clang-format off
    static const Rgba light[19] = {
        unknownColour,
        {0.6f, 0.7f, 0.8f, 1.0f},  // H
        {0.1f, 0.2f, 0.5f, 1.0f},  // He
        {0.7f, 0.0f, 0.7f, 1.0f},  // Li
        {0.5f, 0.0f, 0.3f, 1.0f},  // Be
        {0.2f, 0.2f, 0.9f, 1.0f},  // B
        {0.2f, 0.2f, 0.2f, 1.0f},  // C
        {0.2f, 0.2f, 0.9f, 1.0f},  // N
        {0.9f, 0.2f, 0.2f, 1.0f},  // O
        {0.2f, 0.9f, 0.2f, 1.0f},  // F
        {0.5f, 0.0f, 0.3f, 1.0f},  // Ne
        {0.9f, 0.0f, 0.5f, 1.0f},  // Na
        {0.9f, 0.2f, 0.9f, 1.0f},  // Mg
        {0.5f, 0.2f, 0.3f, 1.0f},  // Al
        {0.4f, 0.3f, 0.1f, 1.0f},  // Si
        {1.0f, 0.4f, 0.4f, 1.0f},  // P
        {0.9f, 0.9f, 0.3f, 1.0f},  // S
        {0.2f, 0.9f, 0.2f, 1.0f},  // Cl
        {0.5f, 0.1f, 0.3f, 1.0f},  // Ar
    };
    static const Rgba grey{0.8f, 0.8f, 0.8f, 1.0f};            // K to Re, Bi
    static const Rgba platinumMetals{0.96f, 1.0f, 0.88f, 1.0f}; // Os, Ir, Pt
    static const Rgba gold{0.78f, 0.55f, 0.16f, 1.0f};          // Au
    static const Rgba heavyMetals{0.96f, 0.0f, 1.0f, 1.0f};     // Hg, Tl, Pb
    // clang-format on
    if (z >= 1 && z <= 18)
        return light[z];
    if (z >= 19 && z <= 75)
        return grey;
    if (z >= 76 && z <= 78)
        return platinumMetals;
    if (z == 79)
        return gold;
    if (z >= 80 && z <= 82)
        return heavyMetals;
    if (z == 83)
        return grey;
    return light[0];
}

} // namespace

float vdwRadius(int atomicNumber) {
    if (atomicNumber < 1 || atomicNumber > radiusMaxZ)
        return unknownVdwRadius;
    return vdwRadii[atomicNumber];
}

float ballRadius(int atomicNumber) {
    if (atomicNumber < 1 || atomicNumber > radiusMaxZ)
        return unknownBallRadius;
    return ballRadii[atomicNumber];
}

const std::array<float, 4>& elementColour(int atomicNumber) {
    return colourOf(atomicNumber);
}

} // namespace ElementTable
