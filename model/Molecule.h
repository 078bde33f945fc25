// The document: one loaded structure with its atoms and bonds, and the results that an
// output file of a quantum-chemistry program carries beside the geometry.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

struct Atom {
    int atomicNumber = 0;     // 1..86; 0 (XYZ) or -1 (MOL) for a symbol that matches nothing
    int valenceElectrons = 0; // written by the engine in its own copies of the atoms
    double x = 0.0, y = 0.0, z = 0.0; // angstrom
    double charge = 0.0;              // half the partial charge printed by an output file
    int orbitalCount = 0;             // written by the engine in its own copies of the atoms
};

struct Bond {
    int atomA = 0, atomB = 0; // 1-based atom numbers
    double radius = 0.0;      // cylinder radius in angstrom; encodes the bond order
};

struct VibrationMode {
    int imaginary = 0;
    double frequency = 0.0;          // cm^-1, positive
    double intensity = 0.0;          // as printed; 0 when the file prints none
    std::vector<Atom> displacements; // x, y, z hold the displacement of each atom
};

struct AtomForce {
    int atomicNumber = 0;
    double x = 0.0, y = 0.0, z = 0.0; // hartree/bohr, as printed
};

struct ScanPoint {
    double value = 0.0;
    double energy = 0.0;
};

class Molecule {
public:
    static constexpr int maxScanPoints = 512;
    static constexpr int maxGraphRows = 256;
    static constexpr int graphRowWidth = 32;

    int frameCount = 0;
    std::array<int, 4> convergenceFlags{};
    int hasVibrations = 0;
    int hasForces = 0;
    int bondsFromFile = 0;
    int hasGeometry = 0;
    std::array<ScanPoint, maxScanPoints> scanPoints{};
    double lastEnergy = 0.0;
    double lastScanValue = 0.0;
    int scanPointCount = 0;
    int graphRowCount = 0;
    std::array<std::array<double, graphRowWidth>, maxGraphRows> graphRows{};
    std::vector<Atom> atoms;
    std::vector<Bond> bonds;
    std::vector<VibrationMode> modes;
    std::vector<AtomForce> forces;
    double bondRadiusFactor = 0.08;
    double bondLimitOffset = -1.4; // angstrom

    // Readers: 0 on success, -1 on failure (what was stored so far stays).
    int readXyz(const std::string& path);
    int readAlchemyMol(const std::string& path);
    int readMdlMol(const std::string& path); // V2000 molfiles
    int readOutputFile(const std::string& path);

    // Appends bonds found from the geometry (bond index or distance rule).
    void perceiveBonds();

    void standardOrientation();
    void zMatrixOrientation(int originAtom, int axisAtom, int planeAtom);
};

// Entry Z - 1 is the symbol of element Z; one-letter symbols carry a blank second character.
inline constexpr int elementSymbolCount = 86;
extern const char elementSymbols[elementSymbolCount][3];

// The symbol rule shared by the readers: an exact two-character match wins at once, else the
// one-letter symbol equal to the token's first character, else `notFound`. Case-sensitive.
int atomicNumberFromSymbol(std::string_view token, int notFound);

// The symbol of element Z without its padding blank ("C", "Cl"), or "X" outside 1..86.
std::string elementSymbolText(int atomicNumber);
