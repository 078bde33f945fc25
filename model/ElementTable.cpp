// The element table: van der Waals and ball radii (Z 1..98), covalent radii and the metals
// (Z 1..96), and colours (Z 1..83).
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

struct CovalentRow {
    float radius; // angstrom
    bool metal;   // alkali and alkaline-earth, transition, lanthanide and actinide metals,
                  // and Al, Ga, In, Sn, Tl, Pb, Bi
};

// Covalent radii in angstrom, indexed by Z - 1: B. Cordero et al., "Covalent radii
// revisited", Dalton Trans. 2008, 2832-2838, Table 2; carbon sp3, and the low-spin values
// for Mn, Fe and Co.
// clang-format off
constexpr CovalentRow covalentRows[covalentMaxZ] = {
    {0.31f, false}, // 1 H
    {0.28f, false}, // 2 He
    {1.28f, true}, // 3 Li
    {0.96f, true}, // 4 Be
    {0.84f, false}, // 5 B
    {0.76f, false}, // 6 C
    {0.71f, false}, // 7 N
    {0.66f, false}, // 8 O
    {0.57f, false}, // 9 F
    {0.58f, false}, // 10 Ne
    {1.66f, true}, // 11 Na
    {1.41f, true}, // 12 Mg
    {1.21f, true}, // 13 Al
    {1.11f, false}, // 14 Si
    {1.07f, false}, // 15 P
    {1.05f, false}, // 16 S
    {1.02f, false}, // 17 Cl
    {1.06f, false}, // 18 Ar
    {2.03f, true}, // 19 K
    {1.76f, true}, // 20 Ca
    {1.70f, true}, // 21 Sc
    {1.60f, true}, // 22 Ti
    {1.53f, true}, // 23 V
    {1.39f, true}, // 24 Cr
    {1.39f, true}, // 25 Mn (low spin)
    {1.32f, true}, // 26 Fe (low spin)
    {1.26f, true}, // 27 Co (low spin)
    {1.24f, true}, // 28 Ni
    {1.32f, true}, // 29 Cu
    {1.22f, true}, // 30 Zn
    {1.22f, true}, // 31 Ga
    {1.20f, false}, // 32 Ge
    {1.19f, false}, // 33 As
    {1.20f, false}, // 34 Se
    {1.20f, false}, // 35 Br
    {1.16f, false}, // 36 Kr
    {2.20f, true}, // 37 Rb
    {1.95f, true}, // 38 Sr
    {1.90f, true}, // 39 Y
    {1.75f, true}, // 40 Zr
    {1.64f, true}, // 41 Nb
    {1.54f, true}, // 42 Mo
    {1.47f, true}, // 43 Tc
    {1.46f, true}, // 44 Ru
    {1.42f, true}, // 45 Rh
    {1.39f, true}, // 46 Pd
    {1.45f, true}, // 47 Ag
    {1.44f, true}, // 48 Cd
    {1.42f, true}, // 49 In
    {1.39f, true}, // 50 Sn
    {1.39f, false}, // 51 Sb
    {1.38f, false}, // 52 Te
    {1.39f, false}, // 53 I
    {1.40f, false}, // 54 Xe
    {2.44f, true}, // 55 Cs
    {2.15f, true}, // 56 Ba
    {2.07f, true}, // 57 La
    {2.04f, true}, // 58 Ce
    {2.03f, true}, // 59 Pr
    {2.01f, true}, // 60 Nd
    {1.99f, true}, // 61 Pm
    {1.98f, true}, // 62 Sm
    {1.98f, true}, // 63 Eu
    {1.96f, true}, // 64 Gd
    {1.94f, true}, // 65 Tb
    {1.92f, true}, // 66 Dy
    {1.92f, true}, // 67 Ho
    {1.89f, true}, // 68 Er
    {1.90f, true}, // 69 Tm
    {1.87f, true}, // 70 Yb
    {1.87f, true}, // 71 Lu
    {1.75f, true}, // 72 Hf
    {1.70f, true}, // 73 Ta
    {1.62f, true}, // 74 W
    {1.51f, true}, // 75 Re
    {1.44f, true}, // 76 Os
    {1.41f, true}, // 77 Ir
    {1.36f, true}, // 78 Pt
    {1.36f, true}, // 79 Au
    {1.32f, true}, // 80 Hg
    {1.45f, true}, // 81 Tl
    {1.46f, true}, // 82 Pb
    {1.48f, true}, // 83 Bi
    {1.40f, false}, // 84 Po
    {1.50f, false}, // 85 At
    {1.50f, false}, // 86 Rn
    {2.60f, true}, // 87 Fr
    {2.21f, true}, // 88 Ra
    {2.15f, true}, // 89 Ac
    {2.06f, true}, // 90 Th
    {2.00f, true}, // 91 Pa
    {1.96f, true}, // 92 U
    {1.90f, true}, // 93 Np
    {1.87f, true}, // 94 Pu
    {1.80f, true}, // 95 Am
    {1.69f, true}, // 96 Cm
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

float covalentRadius(int atomicNumber) {
    if (atomicNumber < 1 || atomicNumber > covalentMaxZ)
        return unknownCovalentRadius;
    return covalentRows[atomicNumber - 1].radius;
}

bool isMetal(int atomicNumber) {
    return atomicNumber >= 1 && atomicNumber <= covalentMaxZ &&
           covalentRows[atomicNumber - 1].metal;
}

const std::array<float, 4>& elementColour(int atomicNumber) {
    return colourOf(atomicNumber);
}

} // namespace ElementTable
