// The reader on real Q-Chem 5.4 outputs, read in place from the shared data folder and
// compared with an independent parser's reference, and on small Q-Chem layouts of our own.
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
// reader states beyond it, for each listed Q-Chem output.
TEST(QChemRealOutputs, ProgramAndVersion) {
    const std::string dir = realref::sharedDir("programs") + "/QChem";
    if (!std::filesystem::is_directory(dir))
        GTEST_SKIP() << "no Q-Chem outputs in " << dir;
    for (const realref::RealFile& file : realref::realFiles) {
        if (std::string(file.path).rfind("QChem/", 0) != 0)
            continue;
        SCOPED_TRACE(file.path);
        const auto r = readOutput(realref::pathOf(file));
        const Molecule& m = *r.molecule;
        ASSERT_EQ(r.status, 0);
        EXPECT_EQ(m.program, "Q-Chem");
        EXPECT_EQ(m.programVersion, "5.4.1");
    }
}

// Our own two-job file: an optimisation of two steps (gradients, convergence tables with a
// value too wide to print) and a frequency job with an MP2 energy, charges and an imaginary
// mode.
TEST(QChemOutput, OptimisationThenFrequencyJob) {
    const auto r = readOutput(fixturePath("qchem/opt_freq.out"));
    const Molecule& m = *r.molecule;
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(m.program, "Q-Chem");
    EXPECT_EQ(m.programVersion, "5.4.1");
    ASSERT_EQ(m.frames.size(), 3u);
    EXPECT_EQ(m.frameCount, 3);
    // clang-format off
    const struct { int jobStep; double energy; std::size_t forces; } frames[] = {
        {0, -75.31, 3}, {0, -75.32, 3}, {1, -75.40, 0},
    };
    // clang-format on
    for (std::size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(m.frames[k].jobStep, frames[k].jobStep);
        EXPECT_DOUBLE_EQ(m.frames[k].energy, frames[k].energy);
        EXPECT_EQ(m.frames[k].energyUnit, EnergyUnit::hartree);
        EXPECT_EQ(m.frames[k].forces.size(), frames[k].forces);
    }
    // The gradient's columns are atoms, its rows x, y and z.
    EXPECT_DOUBLE_EQ(m.frames[0].forces[0].z, 0.03);
    EXPECT_DOUBLE_EQ(m.frames[0].forces[1].y, 0.02);
    EXPECT_DOUBLE_EQ(m.frames[0].forces[1].z, -0.015);
    EXPECT_EQ(m.frames[0].forces[1].atomicNumber, 1);
    EXPECT_DOUBLE_EQ(m.forces[0].z, 0.0002);
    EXPECT_EQ(m.forcesAreGradients, 1);

    const auto& first = m.frames[0].convergence;
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0].name, "Gradient");
    EXPECT_DOUBLE_EQ(first[0].value, 0.041660);
    EXPECT_DOUBLE_EQ(first[0].threshold, 0.000300);
    EXPECT_EQ(first[2].name, "Energy change");
    EXPECT_TRUE(std::isnan(first[2].value)); // "*********"
    EXPECT_FALSE(first[0].converged || first[1].converged || first[2].converged);
    ASSERT_EQ(m.frames[1].convergence.size(), 3u);
    EXPECT_TRUE(m.frames[1].convergence[2].converged);
    EXPECT_TRUE(m.frames[2].convergence.empty());
    EXPECT_EQ(m.convergenceFlags, (std::array<int, 4>{1, 1, 1, 0}));

    ASSERT_EQ(m.modes.size(), 3u);
    EXPECT_EQ(m.modesFrame, 2u);
    EXPECT_DOUBLE_EQ(m.modes[0].frequency, 212.40);
    EXPECT_EQ(m.modes[0].imaginary, 1);
    EXPECT_EQ(m.modes[1].imaginary, 0);
    EXPECT_DOUBLE_EQ(m.modes[1].intensity, 61.120);
    EXPECT_EQ(m.modes[1].intensityKind, IntensityKind::kmPerMol);
    EXPECT_EQ(m.modes[2].number, 3);
    EXPECT_DOUBLE_EQ(m.modes[2].displacements[2].z, -0.424);

    ASSERT_EQ(m.frames[2].charges.size(), 3u);
    EXPECT_DOUBLE_EQ(m.atoms[0].charge, -0.17);

    const FileSummary& s = m.summary;
    EXPECT_EQ(s.jobTypes, (std::vector<std::string>{"optimisation", "frequencies"}));
    EXPECT_EQ(s.method, "b3lyp");
    EXPECT_EQ(s.basis, "sto-3g");
    EXPECT_EQ(s.charge, 0);
    EXPECT_EQ(s.multiplicity, 1);
    ASSERT_TRUE(s.finalEnergy);
    EXPECT_EQ(s.finalEnergy->label, "MP2");
    EXPECT_DOUBLE_EQ(s.finalEnergy->value, -75.40);
    ASSERT_TRUE(s.zeroPointCorrection && s.temperature && s.pressure);
    EXPECT_NEAR(*s.zeroPointCorrection, 14.398 / 627.509474, 1e-9);
    EXPECT_DOUBLE_EQ(*s.temperature, 298.15);
    EXPECT_DOUBLE_EQ(*s.pressure, 1.0);
}

// Every prefix of our own file reads without harm: whole blocks only, the rest not shown.
TEST(QChemOutput, EveryPrefixOfAJobIsDefined) {
    const std::string text = fileText(fixturePath("qchem/opt_freq.out"));
    for (std::size_t cut = 0; cut < text.size(); cut += 7) {
        const auto r = readText(text.substr(0, cut));
        const Molecule& m = *r.molecule;
        ASSERT_LE(m.frames.size(), 3u) << cut;
        for (const Frame& frame : m.frames)
            ASSERT_EQ(frame.positions.size(), 3u) << cut;
        ASSERT_TRUE(m.modes.empty() || m.modes.size() == 3u) << cut;
        ASSERT_TRUE(m.forces.empty() || m.forces.size() == 3u) << cut;
    }
}

// Every set a read leaves is whole: one energy, occupation and label per orbital, the HOMO
// among them.
void expectWholeSets(const Molecule& m, std::size_t cut) {
    if (!m.orbitals)
        return;
    for (const OrbitalSet& set : m.orbitals->sets) {
        ASSERT_EQ(set.occupations.size(), set.energies.size()) << cut;
        ASSERT_EQ(set.symmetries.size(), set.energies.size()) << cut;
        ASSERT_LT(set.homo, set.orbitalCount()) << cut;
    }
}

// A restricted table printed with both spins, then an unrestricted one with symmetry labels
// and an energy too wide for its field: the last table read is the one kept, and a table
// cut off by the end of the file leaves the one before it.
TEST(QChemOutput, OrbitalEnergiesOfTheLastTable) {
    const std::string text = fileText(fixturePath("qchem/orbitals.out"));
    const auto r = readText(text);
    ASSERT_EQ(r.status, 0);
    const Molecule& m = *r.molecule;
    ASSERT_TRUE(m.orbitals);
    ASSERT_EQ(m.orbitals->sets.size(), 2u);
    const OrbitalSet& alpha = m.orbitals->sets[0];
    const OrbitalSet& beta = m.orbitals->sets[1];
    EXPECT_EQ(alpha.spin, Spin::alpha);
    EXPECT_EQ(beta.spin, Spin::beta);
    ASSERT_EQ(alpha.orbitalCount(), 5);
    EXPECT_TRUE(std::isnan(alpha.energies[0]));
    EXPECT_DOUBLE_EQ(alpha.energies[1], -1.301);
    EXPECT_DOUBLE_EQ(alpha.energies[4], 0.251);
    EXPECT_EQ(alpha.occupations, (std::vector<double>{1, 1, 1, 0, 0}));
    EXPECT_EQ(alpha.symmetries, (std::vector<std::string>{"A1", "A1", "B2", "A1", "B2"}));
    EXPECT_EQ(alpha.homo, 2);
    // A virtual orbital below an occupied one's energy is still virtual.
    EXPECT_EQ(beta.energies, (std::vector<double>{-20.498, -1.299, -0.690, 0.182, 0.252}));
    EXPECT_EQ(beta.occupations, (std::vector<double>{1, 1, 0, 0, 0}));
    EXPECT_EQ(beta.symmetries, (std::vector<std::string>{"A1", "A1", "B2", "A1", "B2"}));
    EXPECT_EQ(beta.homo, 1);

    const std::size_t second = text.find("Orbital Energies (a.u.) and Symmetries");
    const auto cut = readText(text.substr(0, text.find("-1.301", second)));
    ASSERT_TRUE(cut.molecule->orbitals);
    ASSERT_EQ(cut.molecule->orbitals->sets.size(), 1u);
    const OrbitalSet& restricted = cut.molecule->orbitals->sets[0];
    EXPECT_EQ(restricted.spin, Spin::restricted);
    EXPECT_EQ(restricted.energies,
              (std::vector<double>{-20.5, -1.3, -0.7, -0.57, -0.5, 0.18, 0.25}));
    EXPECT_EQ(restricted.occupations, (std::vector<double>{2, 2, 2, 2, 2, 0, 0}));
    EXPECT_EQ(restricted.homo, 4);

    const auto early = readText(text.substr(0, text.find("0.2500")));
    EXPECT_FALSE(early.molecule->orbitals);

    for (std::size_t at = 0; at < text.size(); at += 5)
        expectWholeSets(*readText(text.substr(0, at)).molecule, at);
}

// A job followed while it writes, in chunks cut at random bytes: no orbitals until the first
// table has been written to its closing line, that table's orbitals while the second is being
// written (its cut-off part undone), and the second table's once it is whole.
TEST(QChemFollow, OrbitalEnergiesShowTheLastWholeTable) {
    const std::string path = fixturePath("qchem/orbitals.out");
    const std::string text = fileText(path);
    const std::size_t firstEnd = text.find(" ----", text.find("0.2500", text.find("Beta MOs")));
    const std::size_t secondTitle = text.find("Orbital Energies (a.u.) and Symmetries");
    ASSERT_LT(firstEnd, secondTitle);
    for (unsigned seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(seed);
        realref::followInChunks(path, seed, 150, [&](const Molecule& m, std::size_t written) {
            if (written <= firstEnd) {
                ASSERT_FALSE(m.orbitals);
            } else if (written >= secondTitle && written < text.size()) {
                ASSERT_TRUE(m.orbitals);
                ASSERT_EQ(m.orbitals->sets.size(), 1u);
                EXPECT_EQ(m.orbitals->sets[0].energies,
                          (std::vector<double>{-20.5, -1.3, -0.7, -0.57, -0.5, 0.18, 0.25}));
            }
        });
    }
    // Followed to its end, the document is the whole read: the second table's orbitals.
    const auto whole = readText(text);
    ASSERT_TRUE(whole.molecule->orbitals);
    ASSERT_EQ(whole.molecule->orbitals->sets.size(), 2u);
    EXPECT_EQ(whole.molecule->orbitals->sets[1].energies,
              (std::vector<double>{-20.498, -1.299, -0.690, 0.182, 0.252}));
    EXPECT_EQ(whole.molecule->orbitals->sets[0].symmetries,
              (std::vector<std::string>{"A1", "A1", "B2", "A1", "B2"}));
}

// A restricted open shell: one set, the orbitals the beta list leaves out singly occupied.
TEST(QChemOutput, RestrictedOpenShellOrbitals) {
    const auto r = readOutput(fixturePath("qchem/orbitals_rohf.out"));
    ASSERT_TRUE(r.molecule->orbitals);
    ASSERT_EQ(r.molecule->orbitals->sets.size(), 1u);
    const OrbitalSet& set = r.molecule->orbitals->sets[0];
    EXPECT_EQ(set.spin, Spin::restricted);
    EXPECT_EQ(set.energies, (std::vector<double>{-20.5, -1.3, -0.7, -0.57, -0.5, 0.18}));
    EXPECT_EQ(set.occupations, (std::vector<double>{2, 2, 2, 2, 1, 0}));
    EXPECT_EQ(set.symmetries, (std::vector<std::string>{"A1", "A1", "B1", "A1", "B2", "A1"}));
    EXPECT_EQ(set.homo, 4);
}

// SCF_PRINT_FRGM (Q-Chem 4.x): each fragment's SCF runs as a job inside the job, with its
// own banner, geometry, energy, orbitals and charges. None of it is the molecule's: the file
// holds one geometry of four atoms, the energy, orbitals and charges of the whole.
TEST(QChemOutput, FragmentSubJobsLeaveTheMoleculeAlone) {
    const auto r = readOutput(fixturePath("qchem/fragments.out"));
    ASSERT_EQ(r.status, 0);
    const Molecule& m = *r.molecule;
    ASSERT_EQ(m.frames.size(), 1u);
    EXPECT_EQ(m.frameCount, 1);
    ASSERT_EQ(m.atoms.size(), 4u);
    EXPECT_EQ(m.atoms[0].atomicNumber, 8);
    EXPECT_DOUBLE_EQ(m.atoms[0].z, -0.61);
    EXPECT_EQ(m.atoms[3].atomicNumber, 11);
    EXPECT_DOUBLE_EQ(m.atoms[3].z, 1.67);
    EXPECT_DOUBLE_EQ(m.frames[0].energy, -237.67);
    ASSERT_TRUE(m.summary.finalEnergy);
    EXPECT_DOUBLE_EQ(m.summary.finalEnergy->value, -237.67);
    EXPECT_EQ(m.summary.charge, 1);
    EXPECT_DOUBLE_EQ(m.atoms[3].charge, 0.98 / 2.0);
    ASSERT_TRUE(m.orbitals);
    ASSERT_EQ(m.orbitals->sets.size(), 1u);
    EXPECT_EQ(m.orbitals->sets[0].orbitalCount(), 12);
    EXPECT_EQ(m.orbitals->sets[0].homo, 9);
    // Cut inside a fragment's job, the file shows the molecule's geometry and nothing of the
    // fragments.
    const std::string text = fileText(fixturePath("qchem/fragments.out"));
    const auto cut = readText(text.substr(0, text.find("-161.66")));
    ASSERT_EQ(cut.molecule->frames.size(), 1u);
    EXPECT_EQ(cut.molecule->atoms[0].atomicNumber, 8);
    EXPECT_TRUE(std::isnan(cut.molecule->frames[0].energy));
    EXPECT_FALSE(cut.molecule->orbitals);
}

// Orbital tables of other versions, each read whole or not at all before: energies of
// eight-character fields that run together ("-0.210-104.512", a star-filled field after a
// value), warnings between the lists (Q-Chem 4.4, 5.4), and a restricted open shell's
// "Doubly Occupied" / "Singly Occupied (Occupied)" / "Singly Occupied (Vacant)" lists (5.3).
TEST(QChemOutput, OrbitalTablesOfOtherLayouts) {
    const double u = Orbitals::unknown;
    struct Set {
        std::vector<double> energies, occupations;
        std::vector<std::string> symmetries;
        int homo;
    };
    struct Case {
        const char* file;
        std::vector<Set> sets;
    };
    // clang-format off
    const Case cases[] = {
        {"qchem/fused_fields.out", {{
            {-20.334, -1.101, -0.512, -0.431, -0.210, -104.512, -10.334, -7.801, -7.799, -0.430,
             -0.012, 0.050, 0.101, u, 1.310, 2.004},
            {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 0, 0, 0, 0, 0, 0},
            std::vector<std::string>(16), 9}}},
        {"qchem/irrep_warnings.out", {
            {{-10.190, -10.188, -0.771, -0.587, -0.477, -0.420, -0.360, -0.271, 0.122, 0.187},
             {1, 1, 1, 1, 1, 1, 1, 1, 0, 0},
             {"Ag", "B1u", "xxx", "B2u", "Ag", "B3g", "xxx", "B3u", "B2g", "Ag"}, 7},
            {{-10.189, -10.187, -0.770, -0.586, -0.476, -0.419, -0.359, -0.101, 0.123, 0.188},
             {1, 1, 1, 1, 1, 1, 1, 0, 0, 0},
             {"Ag", "xxx", "Ag", "B2u", "Ag", "B3g", "B1u", "B3u", "B2g", "Ag"}, 6}}},
        {"qchem/rohf_headings.out", {{
            {-20.741, -20.738, -1.652, -1.081, -0.765, -0.702, -0.702, -0.541, -0.541, 0.611,
             1.032},
            {2, 2, 2, 2, 2, 2, 2, 1, 1, 0, 0},
            {"A1", "B1", "A1", "B1", "A1", "B2", "B3", "B4", "B5", "A1", "B1"}, 8}}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto r = readOutput(fixturePath(c.file));
        ASSERT_EQ(r.status, 0);
        ASSERT_TRUE(r.molecule->orbitals);
        const auto& sets = r.molecule->orbitals->sets;
        ASSERT_EQ(sets.size(), c.sets.size());
        for (std::size_t s = 0; s < sets.size(); ++s) {
            SCOPED_TRACE(s);
            const Set& want = c.sets[s];
            EXPECT_EQ(sets[s].spin, sets.size() == 1 ? Spin::restricted
                                    : s == 0         ? Spin::alpha
                                                     : Spin::beta);
            ASSERT_EQ(sets[s].energies.size(), want.energies.size());
            for (std::size_t k = 0; k < want.energies.size(); ++k)
                if (std::isnan(want.energies[k]))
                    EXPECT_TRUE(std::isnan(sets[s].energies[k])) << k;
                else
                    EXPECT_DOUBLE_EQ(sets[s].energies[k], want.energies[k]) << k;
            EXPECT_EQ(sets[s].occupations, want.occupations);
            EXPECT_EQ(sets[s].symmetries, want.symmetries);
            EXPECT_EQ(sets[s].homo, want.homo);
        }
        // Cut anywhere, a read leaves whole sets or none.
        const std::string text = fileText(fixturePath(c.file));
        for (std::size_t at = 0; at < text.size(); at += 3)
            expectWholeSets(*readText(text.substr(0, at)).molecule, at);
    }
}

} // namespace
