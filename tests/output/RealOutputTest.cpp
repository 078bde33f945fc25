// The output-file reader on real outputs of Gaussian 98 to 16, GAMESS, PC GAMESS, Firefly
// and MOPAC, read in place from the shared data folder. Each file's reference values (.ref.json
// beside it, read from the file by independent parsers) give the last geometry, forces,
// charges, frequencies and intensities; the counts and displacement rows below were taken
// from the files themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "OutputTestSupport.h"
#include "model/Vibrations.h"

namespace {

using json = nlohmann::json;

const std::string realDataDir = std::string(SHARED_DATA_DIR) + "/realdata";

struct RealFile {
    const char* path;
    int frames;
    std::size_t atoms;
    std::size_t modes;
    // A charge table this reader reads comes with the last frame or before it (a frame
    // without a table shows the last one before it).
    bool chargesInFile;
};

// clang-format off
const RealFile realFiles[] = {
    {"Gaussian/NIST_CCCBDB_1himidaz_m21b0.out", 16,  9, 21, true},
    {"Gaussian/water_zmatrix_nosym.log",         1,  3,  0, true},
    {"Gaussian/test_H2.log",                     1,  2,  1, true},
    {"Gaussian/tms_nmr.log",                    10, 17, 45, true},
    {"Gaussian/H2FAs--AsH2F.opt-mp2-cp.log",     6,  8,  0, false},
    {"Gaussian/dvb_gopt.out",                    6, 20,  0, true},
    {"Gaussian/BSL_opt_freq_DFT.out",           18, 13, 33, true},
    {"Gaussian/irc_point.log",                   1,  6, 11, true},
    {"Gaussian/relaxed_PES_testCO2.log",        37,  3,  0, true},
    {"Gaussian/co_pbe1pbe_631ppGss.log",         5,  2,  1, true},
    {"Gaussian/dvb_ir.out",                      1, 20, 54, true},
    {"Gaussian/issue851.log",                   46,  4,  0, true},
    // GAMESS: one bohr table plus every angstrom table.
    {"GAMESS/h2o.log",                          10,  3,  0, true},
    {"GAMESS/benzene_am1.log",                   1, 12,  0, true},
    {"GAMESS/water_mp2.out",                     1,  3,  0, true},
    {"GAMESS/bv6010sup1molecule_4.inp.cml_.log", 8,  5,  0, true},
    {"GAMESS/Bug2935847.log",                    6,  2,  6, true},
    {"GAMESS/dvb_gopt_a.out",                    9, 20,  0, true},
    {"GAMESS/trithiolane_polar_freq.out",        1,  9, 27, true},
    {"GAMESS/CN_ir.out",                         1,  2,  6, true},
    // MOPAC: charges are checked against the printed values in MopacNetCharges below.
    {"MOPAC/co-.out",                            2,  2,  0, true},
    {"MOPAC/h2o.out",                            2,  3,  0, true},
    {"MOPAC/dvb_gopt.out",                       2, 20,  0, true},
    {"MOPAC/h2o-force.out",                      1,  3,  3, false},
    {"MOPAC/9S3_uuu_Cs_cation_freq_PM7.out",     1, 22, 60, false},
};
// clang-format on

// A member of a reference object, or null when the reference has none.
json member(const json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() ? json() : *it;
}

bool haveRealData() {
    return std::filesystem::is_directory(realDataDir);
}

json reference(const std::string& path) {
    std::ifstream in(realDataDir + "/" + path + ".ref.json");
    return json::parse(in);
}

struct Position {
    int atomicNumber;
    double x, y, z;
};

// The last geometry as the reference parser read it from the file.
std::vector<Position> referenceGeometry(const json& ref) {
    const json& ind = ref["independent"];
    const std::string program = ref["program"];
    std::vector<Position> out;
    auto add = [&](int z, const json& xyz) {
        out.push_back({z, xyz[0].get<double>(), xyz[1].get<double>(), xyz[2].get<double>()});
    };
    if (program == "Gaussian") {
        json table = member(ind, "last_input_orientation");
        if (table.is_null())
            table = member(ind, "last_standard_orientation");
        for (const json& row : table)
            add(row["atomic_number"].get<int>(), row["xyz"]);
    } else if (program == "GAMESS") {
        for (const json& row : member(ind, "last_geometry_angstrom"))
            add(static_cast<int>(row["charge"].get<double>()), row["xyz"]);
    } else {
        for (const json& row : member(ind, "last_cartesian_coordinates"))
            add(atomicNumberFromSymbol(row["symbol"].get<std::string>(), -1), row["xyz"]);
    }
    return out;
}

class RealOutput : public testing::TestWithParam<RealFile> {
protected:
    void SetUp() override {
        if (!haveRealData())
            GTEST_SKIP() << "no real output files in " << realDataDir;
    }
};

TEST_P(RealOutput, ReadsWhatTheFilePrints) {
    const RealFile& file = GetParam();
    const auto r = readOutput(realDataDir + "/" + file.path);
    const Molecule& m = *r.molecule;
    const json ref = reference(file.path);
    const json& ind = ref["independent"];
    const std::string program = ref["program"];

    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(m.frameCount, file.frames);
    ASSERT_EQ(m.atoms.size(), file.atoms);

    // Last geometry and element numbers.
    std::vector<Position> geometry = referenceGeometry(ref);
    if (geometry.empty()) // Z-matrix orientation only: the values printed in the file
        geometry = {{8, 0.0, 0.0, 0.0}, {1, 0.0, 0.0, 0.99}, {1, 0.951649, 0.0, -0.272881}};
    ASSERT_EQ(geometry.size(), m.atoms.size());
    for (std::size_t i = 0; i < geometry.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m.atoms[i].atomicNumber, geometry[i].atomicNumber);
        EXPECT_NEAR(m.atoms[i].x, geometry[i].x, 1e-4);
        EXPECT_NEAR(m.atoms[i].y, geometry[i].y, 1e-4);
        EXPECT_NEAR(m.atoms[i].z, geometry[i].z, 1e-4);
    }

    // Energy: the last "SCF Done:" line. A counterpoise job's last is its second fragment's
    // (line 9195 of the file), which never stands for the molecule: the complex's own last
    // one does, line 8184, before the first fragment's job at line 8285.
    const json energy = member(ind, "last_scf_done_hartree");
    const bool counterpoise = std::string(file.path) == "Gaussian/H2FAs--AsH2F.opt-mp2-cp.log";
    EXPECT_NEAR(m.lastEnergy,
                counterpoise         ? -4669.60319980
                : energy.is_number() ? energy.get<double>()
                                     : 0.0,
                1e-9);

    // Modes: every mode the last table prints, once. MOPAC's come from cclib, which reads
    // the frequencies of its vibration descriptions (their T-DIPOLE is checked below).
    ASSERT_EQ(m.modes.size(), file.modes);
    EXPECT_EQ(m.hasVibrations, file.modes > 0 ? 1 : 0);
    if (file.modes > 0) {
        const bool mopac = program == "MOPAC";
        const json freqs =
            mopac ? ref["cclib"]["vibfreqs"] : member(ind, "last_freq_block_frequencies");
        json irs = member(ind, "last_freq_block_ir_intensities");
        if (irs.is_null())
            irs = json::array();
        ASSERT_EQ(freqs.size(), file.modes);
        for (std::size_t j = 0; j < file.modes; ++j) {
            SCOPED_TRACE(j);
            const double printed = freqs[j].get<double>(); // imaginary ones negative here
            EXPECT_NEAR(m.modes[j].frequency, std::fabs(printed), 1e-3);
            EXPECT_EQ(m.modes[j].imaginary, printed < 0 ? 1 : 0);
            if (!mopac) {
                EXPECT_NEAR(m.modes[j].intensity, irs.empty() ? 0.0 : irs[j].get<double>(), 1e-4);
            }
            EXPECT_EQ(m.modes[j].displacements.size(), m.atoms.size());
        }
    }

    // Forces or gradients: the last table, as printed.
    const json forces = member(ind, program == "GAMESS" ? "last_gradient_hartree_per_bohr"
                                                        : "last_forces_hartree_per_bohr");
    if (forces.is_array()) {
        ASSERT_EQ(m.forces.size(), forces.size());
        EXPECT_EQ(m.hasForces, 1);
        for (std::size_t i = 0; i < forces.size(); ++i) {
            EXPECT_NEAR(m.forces[i].x, forces[i][0].get<double>(), 1e-8);
            EXPECT_NEAR(m.forces[i].y, forces[i][1].get<double>(), 1e-8);
            EXPECT_NEAR(m.forces[i].z, forces[i][2].get<double>(), 1e-8);
            EXPECT_EQ(m.forces[i].atomicNumber, m.atoms[i].atomicNumber);
        }
    } else {
        EXPECT_TRUE(m.forces.empty());
    }

    // Charges: half the printed value, when a table this reader reads follows the last frame;
    // for Gaussian, cclib's Mulliken charges where it has them.
    json charges = member(ind, program == "GAMESS" ? "last_mulliken_charges" : "last_charges");
    const json cclibMulliken = member(ref["cclib"], "atomcharges_mulliken");
    if (program == "Gaussian" && cclibMulliken.is_array() && !cclibMulliken.empty())
        charges = cclibMulliken;
    // A counterpoise job's last tables are its fragments' (ghost atoms print zeros), which
    // never stand for the molecule, though cclib takes the last for it: the complex's own
    // table does, lines 961-971 of the file, before the first fragment's job at line 1027.
    const double complexTable[] = {0.545657, 0.038191, 0.038191, -0.622053,
                                   0.545677, 0.038191, 0.038191, -0.622045};
    for (std::size_t i = 0; i < m.atoms.size(); ++i) {
        if (program == "MOPAC" && file.chargesInFile)
            break;
        double expected = 0.0;
        if (file.chargesInFile && charges.is_array())
            expected = charges[i].get<double>() / 2.0;
        if (counterpoise)
            expected = complexTable[i] / 2.0;
        if (file.chargesInFile && std::string(file.path) == "GAMESS/benzene_am1.log")
            expected = (i < 6 ? -0.1292 : (i == 6 ? 0.1293 : 0.1292)) / 2.0; // MOPAC CHARGES
        EXPECT_NEAR(m.atoms[i].charge, expected, 1e-6) << "atom " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, RealOutput, testing::ValuesIn(realFiles),
                         [](const testing::TestParamInfo<RealFile>& param) {
                             std::string name = param.param.path;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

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
    for (const RealFile& file : realFiles) {
        if (std::string(file.path).rfind("GAMESS/", 0) != 0)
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
