// The output-file reader on real outputs of Gaussian 98 to 16, GAMESS, PC GAMESS, Firefly
// and MOPAC, read in place from the shared data folder, beyond what the table of shared files
// compares with their references: displacement rows, the frames of modes, convergence flags,
// each frame's forces and GAMESS's Löwdin tables, as the files print them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "OutputTestSupport.h"
#include "model/Vibrations.h"
#include "support/RealFiles.h"

namespace {

const std::string realDataDir = std::string(SHARED_DATA_DIR) + "/realdata";

bool haveRealData() {
    return std::filesystem::is_directory(realDataDir);
}

// Displacement rows as printed in the last frequency table of each file. Where the frames
// come from input orientation tables and the standard orientation differs, the reader turns
// the rows into the input axes; a turn keeps each row's length.
TEST(RealOutputModes, DisplacementRows) {
    if (!haveRealData())
        GTEST_SKIP() << "no real output files in " << realDataDir;
    struct Row {
        const char* path;
        std::size_t mode, atom;
        double x, y, z;
        bool turned;
    };
    // clang-format off
    const Row rows[] = {
        {"Gaussian/dvb_ir.out",                       0,  0,  0.00,  0.00, -0.08, true},
        {"Gaussian/dvb_ir.out",                       2, 19, -0.00, -0.00, -0.06, true},
        {"Gaussian/dvb_ir.out",                       4,  5,  0.15,  0.14,  0.00, true},
        {"Gaussian/BSL_opt_freq_DFT.out",             2,  0,  0.03, -0.11,  0.01, true},
        {"Gaussian/irc_point.log",                    1,  0, -0.07,  0.43,  0.20, false},
        {"Gaussian/irc_point.log",                    2,  5, -0.35, -0.31,  0.53, false},
        {"Gaussian/NIST_CCCBDB_1himidaz_m21b0.out",   0,  1,  0.00,  0.00,  0.96, true},
        {"Gaussian/tms_nmr.log",                      0,  5,  0.17,  0.54, -0.03, false},
        {"Gaussian/co_pbe1pbe_631ppGss.log",          0,  1,  0.00,  0.00, -0.60, false},
        {"Gaussian/test_H2.log",                      0,  0,  0.00,  0.00,  0.71, false},
        {"GAMESS/trithiolane_polar_freq.out",         0,  1, -0.00067980, -0.02718956, 0.08575678, false},
        {"GAMESS/CN_ir.out",                          1,  1, -0.18153764,  0.0,  0.0, false},
        {"GAMESS/Bug2935847.log",                     3,  1, -0.06087550,  0.0,  0.0, false},
        {"GAMESS/Bug2935847.log",                     5,  1,  0.0,  0.0, -0.06087546, false},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.path) + " mode " + std::to_string(row.mode));
        const auto r = readOutput(realDataDir + "/" + row.path);
        ASSERT_LT(row.mode, r.molecule->modes.size());
        const auto& d = r.molecule->modes[row.mode].displacements;
        ASSERT_LT(row.atom, d.size());
        if (row.turned) {
            const double length = std::hypot(d[row.atom].x, d[row.atom].y, d[row.atom].z);
            EXPECT_NEAR(length, std::hypot(row.x, row.y, row.z), 1e-6);
            continue;
        }
        EXPECT_NEAR(d[row.atom].x, row.x, 1e-6);
        EXPECT_NEAR(d[row.atom].y, row.y, 1e-6);
        EXPECT_NEAR(d[row.atom].z, row.z, 1e-6);
    }
}

// In these optimisations followed by a frequency job, the frequency job's input orientation
// is the last geometry the file prints, and the modes belong to it.
TEST(RealOutputModes, ModesBelongToTheFrequencyStepsFrame) {
    if (!haveRealData())
        GTEST_SKIP() << "no real output files in " << realDataDir;
    for (const char* path : {"Gaussian/BSL_opt_freq_DFT.out", "Gaussian/co_pbe1pbe_631ppGss.log"}) {
        SCOPED_TRACE(path);
        const auto r = readOutput(realDataDir + "/" + path);
        const Molecule& m = *r.molecule;
        ASSERT_GT(m.frames.size(), 1u);
        ASSERT_FALSE(m.modes.empty());
        EXPECT_EQ(m.modesFrame, m.frames.size() - 1);
        EXPECT_GT(m.frames.back().jobStep, 0) << "the frequency job is a later step";
    }
}

// dvb_ir.out lies in the xy-plane of its standard orientation, in which Gaussian prints the
// modes, and in the xz-plane of its input orientation, which gives the frame. Turned into
// the frame's axes, each mode carries no net rotation about the centre of mass (the Eckart
// condition, to the two decimals the file prints), and the out-of-plane modes move along y.
TEST(RealOutputModes, GaussianModesTurnedIntoInputAxes) {
    if (!haveRealData())
        GTEST_SKIP() << "no real output files in " << realDataDir;
    const auto r = readOutput(realDataDir + "/Gaussian/dvb_ir.out");
    const Molecule& m = *r.molecule;
    ASSERT_EQ(m.modes.size(), 54u);
    ASSERT_EQ(m.atoms.size(), 20u);
    double totalMass = 0.0, cx = 0.0, cy = 0.0, cz = 0.0, planeY = 0.0;
    std::vector<double> masses;
    for (const Atom& a : m.atoms) {
        masses.push_back(a.atomicNumber == 6 ? 12.011 : 1.008);
        totalMass += masses.back();
        cx += masses.back() * a.x;
        cy += masses.back() * a.y;
        cz += masses.back() * a.z;
        planeY = std::max(planeY, std::fabs(a.y));
    }
    ASSERT_LT(planeY, 1e-3) << "the input orientation is the xz-plane";
    cx /= totalMass, cy /= totalMass, cz /= totalMass;
    int outOfPlane = 0;
    for (std::size_t k = 0; k < m.modes.size(); ++k) {
        SCOPED_TRACE("mode " + std::to_string(k + 1));
        double lx = 0.0, ly = 0.0, lz = 0.0, scale = 0.0, inPlane = 0.0, alongY = 0.0;
        for (std::size_t i = 0; i < m.atoms.size(); ++i) {
            const Atom& d = m.modes[k].displacements[i];
            const double rx = m.atoms[i].x - cx, ry = m.atoms[i].y - cy, rz = m.atoms[i].z - cz;
            lx += masses[i] * (ry * d.z - rz * d.y);
            ly += masses[i] * (rz * d.x - rx * d.z);
            lz += masses[i] * (rx * d.y - ry * d.x);
            scale += masses[i] * std::hypot(rx, ry, rz) * std::hypot(d.x, d.y, d.z);
            inPlane += std::fabs(d.x) + std::fabs(d.z);
            alongY += std::fabs(d.y);
        }
        EXPECT_LT(std::hypot(lx, ly, lz), 0.05 * scale);
        // Each mode of the planar molecule moves either in its plane or across it.
        EXPECT_TRUE(inPlane < 1e-9 || alongY < 1e-9) << inPlane << " " << alongY;
        outOfPlane += inPlane < 1e-9 ? 1 : 0;
    }
    EXPECT_GT(outOfPlane, 0);
}

} // namespace

namespace {

// The flags of the last convergence table, as its four lines print YES or NO.
TEST(RealOutputConvergence, LastTableFlags) {
    if (!haveRealData())
        GTEST_SKIP() << "no real output files in " << realDataDir;
    struct Case {
        const char* path;
        std::array<int, 4> flags;
    };
    const Case cases[] = {
        {"Gaussian/tms_nmr.log", {1, 1, 0, 0}},
        {"Gaussian/irc_point.log", {0, 0, 0, 0}}, // CR LF line ends
        {"Gaussian/dvb_gopt.out", {1, 1, 1, 1}},
        {"Gaussian/test_H2.log", {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto r = readOutput(realDataDir + "/" + c.path);
        EXPECT_EQ(r.molecule->convergenceFlags, c.flags);
    }
}

} // namespace

namespace {

// Each geometry carries the force or gradient block printed after it: Gaussian prints forces
// for every optimisation step but the last geometry; GAMESS prints the gradient of every
// search point, and its arrows point downhill.
TEST(RealOutputForces, EachFrameWithItsOwnBlock) {
    if (!haveRealData())
        GTEST_SKIP() << "no real output files in " << realDataDir;
    struct Case {
        const char* path;
        std::size_t framesWithForces;
        double firstX, firstZ; // atom 1 of the first block, as printed
        double lastX, lastZ;   // atom 1 of the last block, as printed
        bool gradients;
    };
    // clang-format off
    const Case cases[] = {
        {"Gaussian/dvb_gopt.out", 5, -0.050449056, 0.000600404, -0.000019787, -0.000045553, false},
        {"GAMESS/dvb_gopt_a.out", 7, -0.0006827,   0.0,         0.0,          0.0,          true},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto r = readOutput(realDataDir + "/" + c.path);
        const Molecule& m = *r.molecule;
        ASSERT_GT(m.frames.size(), 1u);
        EXPECT_EQ(m.forcesAreGradients, c.gradients ? 1 : 0);
        EXPECT_TRUE(m.frames.back().forces.empty()) << "no block follows the last geometry";
        std::vector<std::size_t> withForces;
        for (std::size_t k = 0; k < m.frames.size(); ++k)
            if (!m.frames[k].forces.empty()) {
                EXPECT_EQ(m.frames[k].forces.size(), m.atoms.size());
                withForces.push_back(k);
            }
        ASSERT_EQ(withForces.size(), c.framesWithForces);
        const auto& first = m.frames[withForces.front()].forces[0];
        EXPECT_NEAR(first.x, c.firstX, 1e-7);
        EXPECT_NEAR(first.z, c.firstZ, 1e-7);
        if (!c.gradients) {
            const auto& last = m.frames[withForces.back()].forces[0];
            EXPECT_NEAR(last.x, c.lastX, 1e-7);
            EXPECT_NEAR(last.z, c.lastZ, 1e-7);
        }
        // The last block is still the document's.
        ASSERT_EQ(m.forces.size(), m.atoms.size());
        EXPECT_DOUBLE_EQ(m.forces[0].x, m.frames[withForces.back()].forces[0].x);
        // Arrows: the force, minus a printed gradient; none on a frame without a block.
        const auto arrows = frameForceArrows(m, withForces.front(), 2.0);
        ASSERT_EQ(arrows.size(), m.atoms.size());
        EXPECT_NEAR(arrows[0].x, (c.gradients ? -2.0 : 2.0) * c.firstX, 1e-7);
        EXPECT_TRUE(frameForceArrows(m, m.frames.size() - 1, 2.0).empty());
    }
}

} // namespace

namespace {

// GAMESS prints Löwdin charges beside the Mulliken ones ("TOTAL MULLIKEN AND LOWDIN ATOMIC
// POPULATIONS": atom, Mulliken population and charge, Löwdin population and charge); the
// last such table, found by a plain text search and split at blanks, is the read's.
TEST(RealOutputCharges, GamessLoewdinTableAsPrinted) {
    if (!haveRealData())
        GTEST_SKIP() << "no real output files in " << realDataDir;
    int withTable = 0;
    for (const realref::RealFile& file : realref::realFiles) {
        if (std::string(file.folder) != "realdata" ||
            std::string(file.path).rfind("GAMESS/", 0) != 0)
            continue;
        SCOPED_TRACE(file.path);
        const std::string path = realDataDir + "/" + file.path;
        const std::string text = fileText(path);
        const std::size_t heading = text.rfind("TOTAL MULLIKEN AND LOWDIN ATOMIC POPULATIONS");
        const auto r = readOutput(path);
        const ChargeTable* table = nullptr;
        for (const ChargeTable& t : r.molecule->chargeTables)
            if (t.kind == "loewdin")
                table = &t;
        if (heading == std::string::npos) {
            EXPECT_EQ(table, nullptr);
            continue;
        }
        ++withTable;
        std::istringstream in(text.substr(heading));
        std::string line;
        std::getline(in, line); // the heading
        std::getline(in, line); // the column names
        // A row of populations alone (CN_ir.out prints one before each atom's row) is passed
        // over; a row of any other length ends the table.
        std::vector<double> printed;
        while (std::getline(in, line)) {
            std::istringstream row(line);
            std::vector<std::string> fields;
            for (std::string field; row >> field;)
                fields.push_back(field);
            if (fields.size() == 4)
                continue;
            if (fields.size() != 6)
                break;
            printed.push_back(std::stod(fields[5]));
        }
        ASSERT_NE(table, nullptr);
        ASSERT_EQ(printed.size(), r.molecule->atoms.size());
        ASSERT_EQ(table->values.size(), printed.size());
        for (std::size_t i = 0; i < printed.size(); ++i)
            EXPECT_NEAR(table->values[i], printed[i], 1e-6) << "atom " << i;
    }
    EXPECT_EQ(withTable, 7); // all but the AM1 run
}

} // namespace
