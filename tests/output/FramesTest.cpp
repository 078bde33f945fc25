// Every frame of an output file: its positions, the energy and convergence table the file
// prints for it, its job step and the scanned coordinate. Real files are checked against
// values read from them independently (the SCF energies a separate parser found, and the
// convergence tables found below by a plain text search); small texts show the rules.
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

namespace {

using json = nlohmann::json;

const std::string realDataDir = std::string(SHARED_DATA_DIR) + "/realdata";

bool haveRealData() {
    return std::filesystem::is_directory(realDataDir);
}

json reference(const std::string& path) {
    std::ifstream in(realDataDir + "/" + path + ".ref.json");
    return json::parse(in);
}

// The convergence tables of a Gaussian output, found by their heading and split at blanks.
std::vector<std::vector<ConvergenceCriterion>> convergenceTablesIn(const std::string& text) {
    std::vector<std::vector<ConvergenceCriterion>> tables;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.find("Item               Value     Threshold") == std::string::npos)
            continue;
        std::vector<ConvergenceCriterion> table;
        for (int k = 0; k < 4 && std::getline(in, line); ++k) {
            std::istringstream row(line);
            std::string first, second, value, threshold, verdict;
            row >> first >> second >> value >> threshold >> verdict;
            table.push_back(
                {first + " " + second, std::stod(value), std::stod(threshold), verdict == "YES"});
        }
        tables.push_back(table);
    }
    return tables;
}

// Blanks inside a name collapse to one ("RMS     Force" -> "RMS Force").
std::string squeezed(const std::string& name) {
    std::istringstream words(name);
    std::string word, out;
    while (words >> word)
        out += (out.empty() ? "" : " ") + word;
    return out;
}

struct RealFrames {
    const char* path;
    std::size_t frames;
    std::vector<std::size_t> withoutEnergy; // frames the file prints no energy for
    std::vector<int> jobSteps;              // per frame; empty: all 0
};

// clang-format off
const RealFrames realFrameFiles[] = {
    // The final geometry is printed again after the last step, with no energy after it.
    {"Gaussian/dvb_gopt.out",             6, {5}, {}},
    // Optimisation, then the frequency job as Link1 step 2.
    {"Gaussian/BSL_opt_freq_DFT.out",    18, {16},
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
    {"Gaussian/relaxed_PES_testCO2.log", 37, {36}, {}},
    // The input table in bohr comes before the first energy; the last table after the last.
    {"GAMESS/h2o.log",                   10, {0, 9}, {}},
    {"GAMESS/dvb_gopt_a.out",             9, {0, 8}, {}},
    // Optimisation, frequencies (Link1), then a second run (NMR) in the same file.
    {"Gaussian/tms_nmr.log",             10, {7}, {0, 0, 0, 0, 0, 0, 0, 0, 1, 2}},
};
// clang-format on

class RealFramesTest : public testing::TestWithParam<RealFrames> {
protected:
    void SetUp() override {
        if (!haveRealData())
            GTEST_SKIP() << "no real output files in " << realDataDir;
    }
};

TEST_P(RealFramesTest, EnergiesConvergenceAndPositions) {
    const RealFrames& file = GetParam();
    const std::string path = realDataDir + "/" + file.path;
    const auto r = readOutput(path);
    ASSERT_EQ(r.status, 0);
    const Molecule& m = *r.molecule;
    ASSERT_EQ(m.frames.size(), file.frames);
    EXPECT_EQ(m.frameCount, static_cast<int>(file.frames));
    EXPECT_EQ(m.shownFrame, file.frames - 1);

    // Every frame has a position per atom, and the last one is what `atoms` holds.
    for (const Frame& frame : m.frames)
        EXPECT_EQ(frame.positions.size(), m.atoms.size());
    for (std::size_t i = 0; i < m.atoms.size(); ++i) {
        EXPECT_EQ(m.frames.back().positions[i].x, m.atoms[i].x);
        EXPECT_EQ(m.frames.back().positions[i].z, m.atoms[i].z);
    }

    // The energies in file order are the SCF energies the other parser found, and exactly
    // the frames listed have none.
    const json energies = reference(file.path)["cclib"]["scfenergies_hartree_cclib_factor"];
    std::vector<double> found;
    for (std::size_t k = 0; k < m.frames.size(); ++k) {
        const bool listed = std::find(file.withoutEnergy.begin(), file.withoutEnergy.end(), k) !=
                            file.withoutEnergy.end();
        EXPECT_EQ(std::isnan(m.frames[k].energy), listed) << "frame " << k;
        if (!std::isnan(m.frames[k].energy)) {
            EXPECT_EQ(m.frames[k].energyUnit, EnergyUnit::hartree);
            found.push_back(m.frames[k].energy);
        }
    }
    if (std::string(file.path) != "Gaussian/tms_nmr.log") { // the other parser stops at run 1
        ASSERT_EQ(found.size(), energies.size());
        for (std::size_t k = 0; k < found.size(); ++k)
            EXPECT_NEAR(found[k], energies[k].get<double>(), 1e-8) << "energy " << k;
    }

    // Each convergence table belongs to the frame before it, in file order; the steps share
    // one copy of each name.
    const auto tables = convergenceTablesIn(fileText(path));
    std::size_t t = 0;
    const Frame* firstWithTable = nullptr;
    for (const Frame& frame : m.frames) {
        if (frame.convergence.empty())
            continue;
        ASSERT_LT(t, tables.size());
        ASSERT_EQ(frame.convergence.size(), 4u);
        if (!firstWithTable)
            firstWithTable = &frame;
        for (std::size_t c = 0; c < 4; ++c) {
            EXPECT_EQ(squeezed(frame.convergence[c].name.str()), tables[t][c].name);
            EXPECT_EQ(frame.convergence[c].name.c_str(),
                      firstWithTable->convergence[c].name.c_str());
            EXPECT_EQ(frame.convergence[c].value, tables[t][c].value);
            EXPECT_EQ(frame.convergence[c].threshold, tables[t][c].threshold);
            EXPECT_EQ(frame.convergence[c].converged, tables[t][c].converged);
        }
        ++t;
    }
    EXPECT_EQ(t, tables.size());

    for (std::size_t k = 0; k < m.frames.size(); ++k)
        EXPECT_EQ(m.frames[k].jobStep, file.jobSteps.empty() ? 0 : file.jobSteps[k])
            << "frame " << k;
    EXPECT_EQ(m.lastEnergy,
              reference(file.path)["independent"].value("last_scf_done_hartree", 0.0));
}

INSTANTIATE_TEST_SUITE_P(Corpus, RealFramesTest, testing::ValuesIn(realFrameFiles),
                         [](const testing::TestParamInfo<RealFrames>& param) {
                             std::string name = param.param.path;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

TEST(RealFrames, FirstFramesAgainstTheFile) {
    if (!haveRealData())
        GTEST_SKIP() << "no real output files in " << realDataDir;
    struct Case {
        const char* path;
        const char* key;
    };
    for (const Case c : {Case{"MOPAC/dvb_gopt.out", "first_cartesian_coordinates"},
                         Case{"GAMESS/h2o.log", "first_bohr_table_angstrom"}}) {
        SCOPED_TRACE(c.path);
        const auto r = readOutput(realDataDir + "/" + c.path);
        const json rows = reference(c.path)["independent"][c.key];
        const Frame& first = r.molecule->frames.front();
        ASSERT_EQ(first.positions.size(), rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_NEAR(first.positions[i].x, rows[i]["xyz"][0].get<double>(), 1e-4);
            EXPECT_NEAR(first.positions[i].y, rows[i]["xyz"][1].get<double>(), 1e-4);
            EXPECT_NEAR(first.positions[i].z, rows[i]["xyz"][2].get<double>(), 1e-4);
        }
    }
}

// MOPAC: the final heat belongs to the final geometry printed after it; a force run's heat
// to the geometry before it.
TEST(RealFrames, MopacHeats) {
    if (!haveRealData())
        GTEST_SKIP() << "no real output files in " << realDataDir;
    struct Case {
        const char* path;
        std::vector<double> heats; // NaN: none
    };
    const double none = Frame::none;
    const Case cases[] = {
        {"MOPAC/dvb_gopt.out", {none, 51.24427}},
        {"MOPAC/h2o.out", {none, -57.79898}},
        {"MOPAC/co-.out", {none, 13.25835}},
        {"MOPAC/h2o-force.out", {-57.798979}},
        {"MOPAC/9S3_uuu_Cs_cation_freq_PM7.out", {80.181933}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto r = readOutput(realDataDir + "/" + c.path);
        const Molecule& m = *r.molecule;
        ASSERT_EQ(m.frames.size(), c.heats.size());
        for (std::size_t k = 0; k < c.heats.size(); ++k) {
            if (std::isnan(c.heats[k])) {
                EXPECT_TRUE(std::isnan(m.frames[k].energy)) << "frame " << k;
                continue;
            }
            EXPECT_EQ(m.frames[k].energy, c.heats[k]) << "frame " << k;
            EXPECT_EQ(m.frames[k].energyUnit, EnergyUnit::kcalPerMol);
        }
        EXPECT_EQ(m.lastEnergy, 0.0); // heats are no SCF energies
    }
}

// A relaxed scan: the coordinate the initial table marks "Scan", and its value from each
// "Optimized Parameters" table on the frame that step converged on. Steps that stop at
// their cycle limit ("Non-Optimized Parameters") give no point.
TEST(RealFrames, RelaxedScan) {
    if (!haveRealData())
        GTEST_SKIP() << "no real output files in " << realDataDir;
    const auto r = readOutput(realDataDir + "/Gaussian/relaxed_PES_testCO2.log");
    const Molecule& m = *r.molecule;
    EXPECT_EQ(m.scanCoordinate, "R1");
    std::vector<std::pair<std::size_t, double>> points;
    for (std::size_t k = 0; k < m.frames.size(); ++k)
        if (!std::isnan(m.frames[k].scanValue))
            points.emplace_back(k, m.frames[k].scanValue);
    const std::vector<std::pair<std::size_t, double>> expected = {
        {27, 1.102}, {28, 1.103}, {29, 1.104}, {30, 1.105}, {31, 1.106},
        {32, 1.107}, {33, 1.108}, {34, 1.109}, {35, 1.11}};
    EXPECT_EQ(points, expected);
    for (const auto& [k, value] : points) {
        ASSERT_EQ(m.frames[k].convergence.size(), 4u);
        for (const ConvergenceCriterion& c : m.frames[k].convergence)
            EXPECT_TRUE(c.converged) << "frame " << k; // the step converged on it
    }

    // A file that scans without optimising, and an optimisation, name no scanned coordinate.
    for (const char* path : {"Gaussian/issue851.log", "Gaussian/dvb_gopt.out"}) {
        const auto other = readOutput(realDataDir + "/" + path);
        EXPECT_TRUE(other.molecule->scanCoordinate.empty()) << path;
    }
}

// Counterpoise: the whole system's energy comes first, its fragments' after it.
TEST(RealFrames, CounterpoiseTakesTheWholeSystem) {
    if (!haveRealData())
        GTEST_SKIP() << "no real output files in " << realDataDir;
    const auto r = readOutput(realDataDir + "/Gaussian/H2FAs--AsH2F.opt-mp2-cp.log");
    const Molecule& m = *r.molecule;
    ASSERT_EQ(m.frames.size(), 6u);
    EXPECT_EQ(m.frames[0].energy, -4669.60192413);
    EXPECT_EQ(m.frames[1].energy, -4669.60204842);
    EXPECT_EQ(m.frames[2].energy, -4669.60236746);
    EXPECT_EQ(m.frames[3].energy, -4669.60301315);
    EXPECT_EQ(m.frames[4].energy, -4669.60319980);
    EXPECT_TRUE(std::isnan(m.frames[5].energy));
    // The last SCF and MP2 energies (lines 9195, 9230) are the second fragment's; the file
    // ends with the corrected energy (line 9293).
    EXPECT_EQ(m.lastEnergy, -4669.60319980);
    ASSERT_TRUE(m.summary.finalEnergy);
    EXPECT_EQ(m.summary.finalEnergy->value, -4670.408680229182);
    EXPECT_EQ(m.summary.finalEnergy->label, "Counterpoise: corrected energy");
}

// A fragment's energies never stand for the molecule. A counterpoise job prints the whole
// system's energies first and its fragments' after them, up to the corrected energy; a
// fragment-guess job prints its fragments' before the whole system's SCF.
TEST(FrameRules, AFragmentsEnergiesNeverStandForTheMolecule) {
    struct Case {
        const char* file;
        std::vector<double> frameEnergies; // NaN: no energy
        double lastScf;
        double finalEnergy;
        const char* finalLabel;
        double firstCharge; // the whole system's table, not a fragment's after it
    };
    const double none = std::nan("");
    const Case cases[] = {
        {"gaussian_counterpoise.log",
         {-2.27015432, -2.27021987, none},
         -2.27021987,
         -2.296512345678912,
         "Counterpoise: corrected energy",
         0.0},
        {"gaussian_fragment_guess.log",
         {-2.33012345, -2.33023456},
         -2.33023456,
         -2.33023456,
         "SCF Done",
         0.012345 / 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto r = readOutput(fixturePath(c.file));
        const Molecule& m = *r.molecule;
        ASSERT_EQ(m.frames.size(), c.frameEnergies.size());
        for (std::size_t i = 0; i < m.frames.size(); ++i) {
            if (std::isnan(c.frameEnergies[i]))
                EXPECT_TRUE(std::isnan(m.frames[i].energy)) << "frame " << i;
            else
                EXPECT_EQ(m.frames[i].energy, c.frameEnergies[i]) << "frame " << i;
        }
        EXPECT_EQ(m.lastEnergy, c.lastScf);
        ASSERT_TRUE(m.summary.finalEnergy);
        EXPECT_EQ(m.summary.finalEnergy->value, c.finalEnergy);
        EXPECT_EQ(m.summary.finalEnergy->label, c.finalLabel);
        EXPECT_NEAR(m.atoms[0].charge, c.firstCharge, 1e-7); // read in single precision
    }

    // A counterpoise job cut before its corrected energy: the whole system's MP2 energy is
    // the last the file gives for it.
    const std::string text = fileText(fixturePath("gaussian_counterpoise.log"));
    const auto cut = readText(text.substr(0, text.find(" Counterpoise: corrected")));
    ASSERT_TRUE(cut.molecule->summary.finalEnergy);
    EXPECT_EQ(cut.molecule->summary.finalEnergy->value, -2.296625);
    EXPECT_EQ(cut.molecule->summary.finalEnergy->label, "MP2");
    EXPECT_EQ(cut.molecule->lastEnergy, -2.27015432);
    EXPECT_EQ(cut.molecule->frames[0].energy, -2.27015432);
}

// Small texts: the first energy after a geometry, the table after it, the reprinted final
// geometry, the energies of the other programs and the job steps.
const char* const orientation = R"(                          Input orientation:
 ---------------------------------------------------------------------
 Center     Atomic      Atomic             Coordinates (Angstroms)
 Number     Number       Type             X           Y           Z
 ---------------------------------------------------------------------
      1          1           0        0.000000    0.000000    %Z%
      2          1           0        0.000000    0.000000    0.740000
 ---------------------------------------------------------------------
)";

std::string geometry(const char* z) {
    std::string text = orientation;
    text.replace(text.find("%Z%"), 3, z);
    return text;
}

const char* const convergence = R"(         Item               Value     Threshold  Converged?
 Maximum Force            0.000346     0.000450     YES
 RMS     Force            0.000254     0.000300     YES
 Maximum Displacement     0.002803     0.001800     NO
 RMS     Displacement     ********     0.001200     NO
)";

TEST(FrameRules, EnergiesAndTablesBelongToTheFrameBefore) {
    const std::string text =
        " SCF Done:  E(RHF) =  -1.0     A.U. after    5 cycles\n" + geometry("0.010000") +
        " SCF Done:  E(RHF) =  -1.11     A.U. after    5 cycles\n"
        " Counterpoise: doing DCBS calculation for fragment   1 NewBq=T\n"
        " SCF Done:  E(RHF) =  -0.55     A.U. after    5 cycles\n" +
        convergence + geometry("0.020000") + // no energy before the next geometry
        geometry("0.030000") + " SCF Done:  E(RHF) =  -1.13     A.U. after    5 cycles\n" +
        convergence +
        " Normal termination of Gaussian 09\n"
        " Link1:  Proceeding to internal job step number  2.\n" +
        geometry("0.040000") + // the reprinted geometry of the next step: nothing after it
        " Normal termination of Gaussian 09\n";
    const auto r = readText(text);
    const Molecule& m = *r.molecule;
    ASSERT_EQ(m.frames.size(), 4u);
    EXPECT_EQ(m.frames[0].energy, -1.11);
    EXPECT_TRUE(std::isnan(m.frames[1].energy));
    EXPECT_EQ(m.frames[2].energy, -1.13);
    EXPECT_TRUE(std::isnan(m.frames[3].energy));
    EXPECT_EQ(m.lastEnergy, -1.13);

    ASSERT_EQ(m.frames[0].convergence.size(), 4u);
    EXPECT_TRUE(m.frames[1].convergence.empty());
    EXPECT_EQ(m.frames[2].convergence.size(), 4u);
    const ConvergenceCriterion& c = m.frames[0].convergence[1];
    EXPECT_EQ(c.name, "RMS     Force");
    EXPECT_EQ(c.value, 0.000254);
    EXPECT_EQ(c.threshold, 0.0003);
    EXPECT_TRUE(c.converged);
    EXPECT_FALSE(m.frames[0].convergence[2].converged);
    EXPECT_TRUE(std::isnan(m.frames[0].convergence[3].value)); // printed as stars

    // Table numbers are read in single precision.
    EXPECT_EQ(m.frames[0].positions[0].z, static_cast<double>(0.01f));
    EXPECT_EQ(m.frames[3].positions[0].z, static_cast<double>(0.04f));
    EXPECT_EQ((std::vector<int>{m.frames[0].jobStep, m.frames[2].jobStep, m.frames[3].jobStep}),
              (std::vector<int>{0, 0, 1}));
}

TEST(FrameRules, EnergiesOfEveryProgram) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<double> energies; // NaN: none
        EnergyUnit unit;
        double lastEnergy;
    };
    const double none = Frame::none;
    const std::string gamess = R"( COORDINATES OF ALL ATOMS ARE (ANGS)
   ATOM   CHARGE       X              Y              Z
 ------------------------------------------------------------
 H           1.0   0.0000000000   0.0000000000   0.0000000000
 H           1.0   0.0000000000   0.0000000000   0.7400000000

)";
    const std::string mopac = R"(          CARTESIAN COORDINATES

    NO.       ATOM         X         Y         Z

     1         H        0.0000    0.0000    0.0000
     2         H        0.0000    0.0000    0.7400

)";
    const Case cases[] = {
        {"semi-empirical Gaussian prints Energy= ... NIter=",
         geometry("0.0") +
             " It=  9 PL= 0.1D-05 DiagD=F ESCF=     -1.234567 Diff= 0.1D-06\n"
             " Energy=   -0.045402937420 NIter=  10.\n"
             " Predicted change in Energy= 1.2D-05\n" +
             geometry("0.0") + " Predicted change in Energy= 1.2D-05\n",
         {-0.045402937420, none},
         EnergyUnit::hartree,
         -0.045402937420},
        {"GAMESS final energies; other ENERGY IS lines are not",
         gamess + " NUCLEAR REPULSION ENERGY IS 0.7\n" +
             " FINAL R-B3LYP ENERGY IS     -1.1756 AFTER  17 ITERATIONS\n" + gamess,
         {-1.1756, none},
         EnergyUnit::hartree,
         0.0},
        {"MOPAC final heat goes to the final geometry after it",
         mopac + " CYCLE:     1 TIME:   0.001 GRAD.:   523.700 HEAT: 35.12323\n" +
             "          FINAL HEAT OF FORMATION =         13.25835 KCAL/MOL =  55.47 KJ/MOL\n" +
             mopac,
         {none, 13.25835},
         EnergyUnit::kcalPerMol,
         0.0},
        {"MOPAC final heat with no geometry after it stays with the last one",
         mopac + "          FINAL HEAT OF FORMATION =         -3.5 KCAL/MOL\n",
         {-3.5},
         EnergyUnit::kcalPerMol,
         0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = readText(c.text);
        const Molecule& m = *r.molecule;
        ASSERT_EQ(m.frames.size(), c.energies.size());
        for (std::size_t k = 0; k < c.energies.size(); ++k) {
            if (std::isnan(c.energies[k])) {
                EXPECT_TRUE(std::isnan(m.frames[k].energy)) << k;
                EXPECT_EQ(m.frames[k].energyUnit, EnergyUnit::none) << k;
            } else {
                EXPECT_EQ(m.frames[k].energy, c.energies[k]) << k;
                EXPECT_EQ(m.frames[k].energyUnit, c.unit) << k;
            }
        }
        EXPECT_EQ(m.lastEnergy, c.lastEnergy);
    }
}

// When standard-orientation tables take over from Z-matrix ones, the frames of the poorer
// kind leave the list too: the list and the count stay equal.
TEST(FrameRules, PoorerOrientationFramesLeaveTheList) {
    const auto r = readOutput(fixturePath("gaussian_standard_only.log"));
    const Molecule& m = *r.molecule;
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(m.frames.size(), 2u);
    EXPECT_EQ(m.frameCount, 2);
    EXPECT_EQ(m.frames[0].energy, -76.4);
    EXPECT_EQ(m.frames[1].energy, -76.41);
    for (const Frame& frame : m.frames)
        EXPECT_EQ(frame.positions.size(), m.atoms.size());
    EXPECT_EQ(m.frames.back().positions.back().x, m.atoms.back().x);
}

} // namespace
