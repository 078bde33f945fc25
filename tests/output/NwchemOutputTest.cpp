// The reader on real NWChem 7.0 outputs, read in place from the shared data folder and
// compared with an independent parser's reference, and on small NWChem layouts of our own.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "OutputTestSupport.h"
#include "model/Orbitals.h"
#include "support/RealFiles.h"

namespace {

// What the reference holds is compared by the table of shared files; this is what the
// reader states beyond it, for each listed NWChem output.
TEST(NwchemRealOutputs, ProgramAndVersion) {
    const std::string dir = realref::sharedDir("programs") + "/NWChem";
    if (!std::filesystem::is_directory(dir))
        GTEST_SKIP() << "no NWChem outputs in " << dir;
    for (const realref::RealFile& file : realref::realFiles) {
        if (std::string(file.path).rfind("NWChem/", 0) != 0)
            continue;
        SCOPED_TRACE(file.path);
        const auto r = readOutput(realref::pathOf(file));
        const Molecule& m = *r.molecule;
        ASSERT_EQ(r.status, 0);
        EXPECT_EQ(m.program, "NWChem");
    }
}

// Our own file: an optimisation of two steps whose step tables give the values and the "ok"
// verdicts (thresholds printed once before them), the converged geometry printed again, and
// a second task whose gradient table holds a geometry printed nowhere else.
TEST(NwchemOutput, OptimisationStepsAndAGeometryOfAGradientTable) {
    const auto r = readOutput(fixturePath("nwchem/opt.out"));
    const Molecule& m = *r.molecule;
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(m.program, "NWChem");
    EXPECT_EQ(m.programVersion, "7.0.0");
    ASSERT_EQ(m.frames.size(), 4u);
    // clang-format off
    const struct { int jobStep; double energy; std::size_t forces; std::size_t criteria; } frames[] = {
        {0, -75.31, 3, 4}, {0, -75.32, 3, 4},
        {0, -75.32, 0, 4},           // the converged geometry again: its step's energy
        {1, -75.320000000001, 3, 0}, // from the gradient table, with the energy before it
    };
    // clang-format on
    for (std::size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(m.frames[k].jobStep, frames[k].jobStep);
        EXPECT_DOUBLE_EQ(m.frames[k].energy, frames[k].energy);
        EXPECT_EQ(m.frames[k].forces.size(), frames[k].forces);
        EXPECT_EQ(m.frames[k].convergence.size(), frames[k].criteria);
    }
    EXPECT_NEAR(m.frames[3].positions[0].z, 0.24 * 0.529177249, 1e-9);
    EXPECT_DOUBLE_EQ(m.frames[1].forces[0].z, 0.0002);

    const auto& step0 = m.frames[0].convergence;
    // clang-format off
    const struct { const char* name; double value, threshold; bool ok; } expected[] = {
        {"Gmax", 0.03, 0.00045, false}, {"Grms", 0.015, 0.0003, false},
        {"Xrms", 0.0, 0.0012, true},    {"Xmax", 0.0, 0.0018, true},
    };
    // clang-format on
    for (std::size_t c = 0; c < 4; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(step0[c].name, expected[c].name);
        EXPECT_DOUBLE_EQ(step0[c].value, expected[c].value);
        EXPECT_DOUBLE_EQ(step0[c].threshold, expected[c].threshold);
        EXPECT_EQ(step0[c].converged, expected[c].ok);
    }
    for (const ConvergenceCriterion& c : m.frames[1].convergence)
        EXPECT_TRUE(c.converged) << c.name;
    EXPECT_EQ(m.convergenceFlags, (std::array<int, 4>{1, 1, 1, 1}));

    const FileSummary& s = m.summary;
    EXPECT_EQ(s.jobTypes, std::vector<std::string>{"optimisation"});
    EXPECT_EQ(s.method, "B3LYP");
    EXPECT_EQ(s.charge, 0);
    EXPECT_EQ(s.multiplicity, 1);
    ASSERT_TRUE(s.finalEnergy);
    EXPECT_EQ(s.finalEnergy->label, "Total DFT energy");
}

TEST(NwchemOutput, EveryPrefixOfAJobIsDefined) {
    const std::string text = fileText(fixturePath("nwchem/opt.out"));
    for (std::size_t cut = 0; cut < text.size(); cut += 7) {
        const auto r = readText(text.substr(0, cut));
        const Molecule& m = *r.molecule;
        ASSERT_LE(m.frames.size(), 4u) << cut;
        for (const Frame& frame : m.frames) {
            ASSERT_EQ(frame.positions.size(), 3u) << cut;
            ASSERT_TRUE(frame.convergence.empty() || frame.convergence.size() == 4u) << cut;
        }
        ASSERT_TRUE(m.forces.empty() || m.forces.size() == 3u) << cut;
    }
}

// The zero modes of a table of all 3N projected modes are the six nearest zero, wherever the
// imaginary modes put them; the intensities table gives km/mol and one more decimal.
TEST(NwchemOutput, ProjectedModesWithIntensities) {
    std::string text =
        " Northwest Computational Chemistry Package (NWChem) 7.0.0\n"
        " Output coordinates in angstroms (scale by  1.889725989 to convert to a.u.)\n"
        "\n"
        "  No.       Tag          Charge          X              Y              Z\n"
        " ---- ---------------- ---------- -------------- -------------- --------------\n"
        "    1 O                    8.0000     0.00000000     0.00000000     0.11000000\n"
        "    2 H                    1.0000     0.00000000     0.78000000    -0.46000000\n"
        "    3 H                    1.0000     0.00000000    -0.78000000    -0.46000000\n"
        "\n";
    const double printed[9] = {-300.12, -0.02, -0.01, 0.00, 0.01, 0.02, 0.03, 1600.5, 3900.25};
    for (std::size_t first = 0; first < 9; first += 6) {
        text += "\n                    1           2\n \n P.Frequency";
        const std::size_t n = first == 0 ? 6 : 3;
        for (std::size_t j = 0; j < n; ++j)
            text += "  " + std::to_string(printed[first + j]);
        text += "\n \n";
        for (int row = 1; row <= 9; ++row) {
            text += "           " + std::to_string(row);
            for (std::size_t j = 0; j < n; ++j)
                text += "    0." + std::to_string(row) + std::to_string(j);
            text += "\n";
        }
    }
    text += "\n Normal Eigenvalue ||           Projected Infra Red Intensities\n"
            "  Mode   [cm**-1]  || [atomic units] [(debye/angs)**2] [(KM/mol)] [arbitrary]\n"
            " ------ ---------- || -------------- ----------------- ---------- -----------\n";
    for (int j = 0; j < 9; ++j)
        text += "    " + std::to_string(j + 1) + "  " + std::to_string(printed[j] + 0.004) +
                " ||    0.000030           0.001         " + std::to_string(j) + ".5       0.068\n";
    text += " ----------------------------------------------------------------------------\n"
            "\n vib:animation  F\n";
    const auto r = readText(text);
    const Molecule& m = *r.molecule;
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(m.modes.size(), 9u);
    for (std::size_t j = 0; j < 9; ++j) {
        SCOPED_TRACE(j);
        // The imaginary mode and the two real ones stay; -0.02 ... 0.03 are the rigid ones.
        EXPECT_EQ(m.modes[j].translationOrRotation, j >= 1 && j <= 6);
        EXPECT_NEAR(m.modes[j].frequency, std::fabs(printed[j] + 0.004), 1e-9);
        EXPECT_DOUBLE_EQ(m.modes[j].intensity, static_cast<double>(j) + 0.5);
    }
    EXPECT_EQ(m.modes[0].imaginary, 1);
    EXPECT_DOUBLE_EQ(m.modes[7].displacements[1].x, 0.41);
}

// Coordinates printed in atomic units (an input in bohr) are turned into angstrom; a table
// cut inside its rows is no geometry.
TEST(NwchemOutput, CoordinatesInAtomicUnitsAndACutTable) {
    const std::string head =
        " Northwest Computational Chemistry Package (NWChem) 7.0.0\n"
        " Output coordinates in a.u. (scale by  1.000000000 to convert to a.u.)\n"
        "\n"
        "  No.       Tag          Charge          X              Y              Z\n"
        " ---- ---------------- ---------- -------------- -------------- --------------\n"
        "    1 H                    1.0000     0.00000000     0.00000000     0.00000000\n"
        "    2 H                    1.0000     0.00000000     0.00000000     1.40000000\n";
    const auto whole = readText(head + " \n      Atomic Mass \n");
    ASSERT_EQ(whole.status, 0);
    ASSERT_EQ(whole.molecule->atoms.size(), 2u);
    EXPECT_NEAR(whole.molecule->atoms[1].z, 1.4 * 0.529177249, 1e-12);
    const auto cut = readText(head.substr(0, head.size() - 20));
    EXPECT_EQ(cut.status, -1);
    EXPECT_TRUE(cut.molecule->frames.empty());
}

// The vector analyses: a restricted open shell's, then an alpha and a beta one printing a
// window of vectors each; the last pair is kept, each vector in the place its number gives,
// those before the window with unknown energies.
TEST(NwchemOutput, VectorAnalysesKeepTheLastPrintedSets) {
    const std::string text = fileText(fixturePath("nwchem/vectors.out"));
    const auto r = readText(text);
    ASSERT_EQ(r.status, 0);
    const Molecule& m = *r.molecule;
    ASSERT_TRUE(m.orbitals);
    ASSERT_EQ(m.orbitals->sets.size(), 2u);
    const OrbitalSet& alpha = m.orbitals->sets[0];
    const OrbitalSet& beta = m.orbitals->sets[1];
    EXPECT_EQ(alpha.spin, Spin::alpha);
    ASSERT_EQ(alpha.orbitalCount(), 5);
    EXPECT_TRUE(std::isnan(alpha.energies[0]) && std::isnan(alpha.energies[1]));
    EXPECT_EQ(std::vector<double>(alpha.energies.begin() + 2, alpha.energies.end()),
              (std::vector<double>{-1.2, -0.6, 0.15}));
    EXPECT_EQ(alpha.occupations, (std::vector<double>{1, 1, 1, 1, 0}));
    EXPECT_EQ(alpha.symmetries, (std::vector<std::string>{"", "", "a1", "b2", "a1"}));
    EXPECT_EQ(alpha.homo, 3);
    EXPECT_EQ(beta.spin, Spin::beta);
    ASSERT_EQ(beta.orbitalCount(), 3);
    EXPECT_TRUE(std::isnan(beta.energies[0]));
    EXPECT_EQ(beta.energies[1], -1.1);
    EXPECT_EQ(beta.energies[2], -0.1);
    EXPECT_EQ(beta.occupations, (std::vector<double>{1, 1, 0}));
    EXPECT_EQ(beta.homo, 1);

    const auto rohf = readText(text.substr(0, text.find("Total DFT energy")));
    ASSERT_TRUE(rohf.molecule->orbitals);
    ASSERT_EQ(rohf.molecule->orbitals->sets.size(), 1u);
    const OrbitalSet& set = rohf.molecule->orbitals->sets[0];
    EXPECT_EQ(set.spin, Spin::restricted);
    EXPECT_EQ(set.energies, (std::vector<double>{-20.5, -0.5, 0.2}));
    EXPECT_EQ(set.occupations, (std::vector<double>{2, 1, 0}));
    EXPECT_EQ(set.symmetries, (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(set.homo, 1);

    // A vector line cut short gives no orbital: "E= 1" is not an energy of 1 hartree.
    const auto cut = readText(text.substr(0, text.find("1.500000D-01  Symmetry=a1") + 1));
    ASSERT_TRUE(cut.molecule->orbitals);
    ASSERT_EQ(cut.molecule->orbitals->sets[0].orbitalCount(), 4);
    EXPECT_EQ(cut.molecule->orbitals->sets[0].energies[3], -0.6);

    for (std::size_t at = 0; at < text.size(); at += 5) {
        const auto read = readText(text.substr(0, at));
        const Molecule& part = *read.molecule;
        if (!part.orbitals)
            continue;
        for (const OrbitalSet& s : part.orbitals->sets) {
            ASSERT_EQ(s.occupations.size(), s.energies.size()) << at;
            ASSERT_EQ(s.symmetries.size(), s.energies.size()) << at;
            ASSERT_LT(s.homo, s.orbitalCount()) << at;
        }
    }
}

// NWChem 7.0.2 and 7.2 print the analysis for a window of vectors around the frontier (here
// vectors 3 to 7): each level stands at its vector's number, those not printed are unknown,
// and the HOMO is vector 5, as the file numbers it. 7.2 heads its Mulliken table "Total
// Density - Mulliken Population Analysis"; the charge is the nuclear charge less the printed
// population.
TEST(NwchemOutput, WindowOfVectorsAndTheMullikenTableOfVersion72) {
    const auto r = readOutput(fixturePath("nwchem/window72.out"));
    ASSERT_EQ(r.status, 0);
    const Molecule& m = *r.molecule;
    ASSERT_TRUE(m.orbitals);
    ASSERT_EQ(m.orbitals->sets.size(), 1u);
    const OrbitalSet& set = m.orbitals->sets[0];
    ASSERT_EQ(set.orbitalCount(), 7);
    EXPECT_TRUE(std::isnan(set.energies[0]) && std::isnan(set.energies[1]));
    EXPECT_EQ(std::vector<double>(set.energies.begin() + 2, set.energies.end()),
              (std::vector<double>{-0.582, -0.581, -0.419, 0.613, 0.702}));
    EXPECT_EQ(set.occupations, (std::vector<double>{2, 2, 2, 2, 2, 0, 0}));
    EXPECT_EQ(set.symmetries, (std::vector<std::string>{"", "", "e", "e", "a1", "a1", "e"}));
    EXPECT_EQ(set.homo, 4);

    ASSERT_EQ(m.chargeTables.size(), 1u);
    EXPECT_EQ(m.chargeTables[0].kind, "mulliken");
    const std::vector<double> charges{-0.81, 0.27, 0.27, 0.27};
    ASSERT_EQ(m.chargeTables[0].values.size(), charges.size());
    for (std::size_t i = 0; i < charges.size(); ++i)
        EXPECT_NEAR(m.chargeTables[0].values[i], charges[i], 1e-12) << i;
}

} // namespace
