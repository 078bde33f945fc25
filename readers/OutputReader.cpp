// Output files of quantum-chemistry programs (Gaussian, GAMESS, MOPAC): one pass over the
// file, every line tested against one ordered table of markers; a marker that is found runs
// the handler of its block, which reads the block's lines itself and stores what it finds.
#include <array>
#include <cstdint>
#include <cstring>

#include "readers/OutputBlocks.h"

namespace output {

void OutputScan::storeFrameAtom(std::size_t index, const Atom& atom) {
    auto& atoms = molecule.atoms;
    if (!molecule.hasGeometry)
        atoms.push_back(atom);
    else if (index < atoms.size())
        atoms[index] = atom;
}

void OutputScan::endFrame() {
    ++frames_;
    molecule.hasGeometry = 1;
}

bool OutputScan::acceptOrientation(Orientation kind) {
    if (kind > orientation_)
        return false;
    if (kind < orientation_) {
        // The frames a poorer orientation gave so far yield to the better one.
        frames_ -= orientationFrames_;
        if (orientationFrames_ > 0 && !otherGeometry_) {
            molecule.atoms.clear();
            molecule.hasGeometry = 0;
        }
        orientation_ = kind;
        orientationFrames_ = 0;
    }
    ++orientationFrames_;
    return true;
}

void OutputScan::storeCharge(std::size_t index, double printedCharge) {
    if (index < molecule.atoms.size())
        molecule.atoms[index].charge = printedCharge / 2.0;
}

namespace {

struct Marker {
    std::string_view text;
    BlockHandler handler;
};

// Tested in this order on every line; a handler leaves the buffer at the last line it read,
// and the markers after it are tested on that line.
// clang-format off
constexpr std::array<Marker, 19> markers{{
    {"ATOM      ATOMIC                      COORDINATES (BOHR)", readBohrGeometry},
    {"COORDINATES OF ALL ATOMS ARE (ANGS)", readAngstromGeometry},
    {"SCF Done:", readScfEnergy},
    {"Item               Value     Threshold", readConvergence},
    {"R6    R(3,8)", readScanPoint},
    {"Input orientation:", readInputOrientation},
    // Read only when the file prints no "Input orientation:" table.
    {"Standard orientation:", readStandardOrientation},
    {"Z-Matrix orientation:", readZMatrixOrientation},
    {"TOTAL MULLIKEN", readMullikenCharges},
    {"MOPAC CHARGES", readMopacCharges},
    {"Total atomic charges:", readTotalAtomicCharges},
    {"FREQUENCIES IN CM**-1, IR INTENSITIES IN DEBYE**2/AMU-ANGSTROM**2", readGamessModes},
    {"reduced masses (AMU), force constants (mDyne/A) and normal coordinates:", readGaussianModes},
    {"and normal coordinates:", readGaussianModes},
    {"GRADIENT (HARTREE/BOHR)", readGamessGradient},
    {"Forces (Hartrees/Bohr)", readGaussianForces},
    {"CARTESIAN COORDINATES", readCartesianCoordinates},
    {"QRN_Graph", readGraphRow},
    {"Dump information in style XYZ to output", readXyzDump},
}};
// clang-format on
static_assert(markers.size() <= 32, "marker sets are kept in one 32-bit mask");

// Finds which markers a line holds in one sweep over it: a table of the two-character starts
// of the markers rules out almost every position at the cost of one lookup, so the rare
// candidates alone are compared in full. Most lines of a large output hold no marker.
class MarkerFinder {
public:
    MarkerFinder() {
        for (std::size_t m = 0; m < markers.size(); ++m) {
            const unsigned key = pairKey(markers[m].text[0], markers[m].text[1]);
            startsWith_[key] |= std::uint32_t{1} << m;
            anyStart_[key >> 6] |= std::uint64_t{1} << (key & 63);
        }
    }

    std::uint32_t find(std::string_view line) const {
        std::uint32_t found = 0;
        const std::size_t size = line.size();
        const char* data = line.data();
        for (std::size_t i = 0; i + 1 < size; ++i) {
            const unsigned key = pairKey(data[i], data[i + 1]);
            if (!(anyStart_[key >> 6] >> (key & 63) & 1u))
                continue;
            std::uint32_t candidates = startsWith_[key];
            while (candidates) {
                const int m = lowestBit(candidates);
                candidates &= candidates - 1;
                const std::string_view text = markers[static_cast<std::size_t>(m)].text;
                if (size - i >= text.size() && std::memcmp(data + i, text.data(), text.size()) == 0)
                    found |= std::uint32_t{1} << m;
            }
        }
        return found;
    }

private:
    static unsigned pairKey(char a, char b) {
        return static_cast<unsigned>(static_cast<unsigned char>(a)) |
               static_cast<unsigned>(static_cast<unsigned char>(b)) << 8;
    }
    static int lowestBit(std::uint32_t v) {
        int n = 0;
        while (!(v & 1u)) {
            v >>= 1;
            ++n;
        }
        return n;
    }
    std::array<std::uint64_t, (1 << 16) / 64> anyStart_{}; // small enough to stay in cache
    std::array<std::uint32_t, 1 << 16> startsWith_{};
};

const MarkerFinder& markerFinder() {
    static const MarkerFinder finder;
    return finder;
}

} // namespace
} // namespace output

int Molecule::readOutputFile(const std::string& path) {
    using namespace output;
    bondsFromFile = 0;
    LineSource source(path);
    if (!source.isOpen())
        return -1;
    OutputScan scan(*this, source);
    const MarkerFinder& finder = markerFinder();
    while (scan.next(scanLineLimit)) {
        std::uint32_t found = finder.find(scan.line());
        for (std::size_t m = 0; m < markers.size() && found; ++m) {
            const std::uint32_t bit = std::uint32_t{1} << m;
            if (!(found & bit))
                continue;
            markers[m].handler(scan);
            // The later markers see the line the handler stopped at.
            found = finder.find(scan.line()) & ~((bit << 1) - 1);
        }
    }
    if (!hasGeometry)
        return -1;
    frameCount = scan.frames();
    return 0;
}
