// Psi4 outputs: the real files of Psi4 1.3.1 against their reference values, small files of
// our own cut from Psi4's layouts (1.3 and 1.7 convergence tables, geometries in bohr, the
// final geometry without a heading, displaced geometries of a frequency job, correlated
// energies), a file that grows while it is followed and files cut at random bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "OutputTestSupport.h"
#include "readers/FormatDispatch.h"
#include "support/RealFiles.h"

namespace {

namespace fs = std::filesystem;

const std::string psi4Dir = realref::sharedDir("programs") + "/Psi4";

// What the reference holds is compared by the table of shared files; these are what Psi4's
// reader states beyond it: the file taken by its ending, the program, the summary's final
// energy (the last frame's), the basis the reference names, and an optimisation's checks.
TEST(Psi4RealFiles, ProgramSummaryAndOptimisationChecks) {
    if (!fs::is_directory(psi4Dir))
        GTEST_SKIP() << "no Psi4 outputs in " << psi4Dir;
    for (const realref::RealFile& file : realref::realFiles) {
        if (std::string(file.path).rfind("Psi4/", 0) != 0)
            continue;
        const std::string path = realref::pathOf(file);
        SCOPED_TRACE(path);
        ASSERT_TRUE(fs::is_regular_file(path)) << "listed but missing";
        const realref::json ref = realref::json::parse(fileText(path + ".ref.json"));
        const OpenedFile opened = openMoleculeFile(path);
        ASSERT_EQ(opened.dispatch, 1) << opened.error;
        const Molecule& m = *opened.molecule;
        EXPECT_EQ(m.program, "Psi4");
        EXPECT_EQ(m.programVersion, "1.3.1");
        ASSERT_FALSE(m.frames.empty());
        ASSERT_TRUE(m.summary.finalEnergy.has_value());
        EXPECT_EQ(m.summary.finalEnergy->value, m.frames.back().energy);
        EXPECT_EQ(m.summary.basis, ref["metadata"]["basis_set"].get<std::string>());
        if (ref.contains("optdone")) {
            // The optimiser's check of the last step: its active criteria (the energy change
            // stays unmet, the forces and displacements meet theirs).
            const auto& last = m.frames.back().convergence;
            ASSERT_EQ(last.size(), 3u);
            EXPECT_EQ(last[1].name, "MAX Force");
            EXPECT_TRUE(last[1].converged);
            EXPECT_NEAR(last[1].threshold, 3.0e-4, 1e-12);
            EXPECT_EQ(m.summary.jobTypes.front(), "optimisation");
            for (std::size_t k = 0; k + 1 < m.frames.size(); ++k)
                EXPECT_EQ(m.frames[k].convergence.size(), 3u) << "frame " << k;
        }
    }
}

// The real file printed with "print_basis": the counts Psi4 states for its basis.
TEST(Psi4RealBasis, PrintedBasisHasTheStatedShellsAndFunctions) {
    const std::string path = psi4Dir + "/Psi4-1.3.1__C_bigbasis.out";
    if (!fs::is_directory(psi4Dir))
        GTEST_SKIP() << "no Psi4 outputs in " << psi4Dir;
    ASSERT_TRUE(fs::is_regular_file(path)) << path << " is missing";
    const std::string text = fileText(path);
    const auto stated = [&](const std::string& label) {
        const std::size_t at = text.find(label);
        return at == std::string::npos ? -1 : std::stoi(text.substr(at + label.size(), 12));
    };
    const OpenedFile opened = openMoleculeFile(path);
    const Molecule& m = *opened.molecule;
    ASSERT_TRUE(m.orbitals);
    const Orbitals& orbitals = *m.orbitals;
    EXPECT_EQ(static_cast<int>(orbitals.basis.shells.size()), stated("Number of shells:"));
    EXPECT_EQ(orbitals.basis.functionCount, stated("Number of basis function:"));
    EXPECT_EQ(orbitals.functions, "pure");
    int primitives = 0;
    for (const Shell& shell : orbitals.basis.shells)
        primitives += static_cast<int>(shell.exponents.size());
    EXPECT_EQ(primitives, stated("Number of primitives   ="));
    EXPECT_EQ(orbitals.basis.shells.back().l, 4);
    EXPECT_EQ(orbitals.basis.shells[0].exponents[0], 33980.0);
    // The energies of the SCF after it, over that basis, are compared with the reference's by
    // the table of shared files.
}

TEST(Psi4Follow, GrowingOptimisationShowsWholeFramesAndEndsAsAWholeRead) {
    if (!fs::is_directory(psi4Dir))
        GTEST_SKIP() << "no Psi4 outputs in " << psi4Dir;
    realref::followInChunks(psi4Dir + "/Psi4-1.3.1__dvb_gopt_rks.out", 5u, 3000);
    realref::followInChunks(psi4Dir + "/Psi4-1.3.1__dvb_ir_rhf.out", 9u, 40000);
}

// Psi4 1.3's and 1.7's convergence tables (other case, other indent), a geometry in bohr,
// a heading without rows, and the final geometry printed again without its heading.
TEST(Psi4Fixture, OptimisationStepsTheirChecksAndGradients) {
    const ReadResult r = readOutput(fixturePath("psi4/opt_steps.out"));
    ASSERT_EQ(r.status, 0);
    const Molecule& m = *r.molecule;
    EXPECT_EQ(m.programVersion, "1.7");
    ASSERT_EQ(m.frames.size(), 2u); // the repeats of a geometry are not frames
    EXPECT_NEAR(m.frames[0].energy, -76.0266327350900896, 1e-12);
    EXPECT_NEAR(m.frames[1].energy, -76.0270327293704300, 1e-12);
    EXPECT_NEAR(m.atoms[1].y, -1.46 * 0.52917721067, 1e-9);
    EXPECT_NEAR(m.atoms[0].z, -0.12 * 0.52917721067, 1e-9);

    struct Expected {
        const char* name;
        double value, threshold;
        bool met;
    };
    const Expected first[] = {{"Delta E", -76.0, 1e-6, false},
                              {"MAX Force", 1.92e-2, 3e-4, false},
                              {"MAX Disp", 2.97e-2, 1.2e-3, false}};
    const Expected second[] = {{"Delta E", -4.0e-4, 1e-6, true},
                               {"Max Force", 2.1e-5, 3e-4, true},
                               {"Max Disp", 3.0e-4, 1.2e-3, true}};
    for (std::size_t k = 0; k < 2; ++k) {
        const auto& criteria = m.frames[k].convergence;
        ASSERT_EQ(criteria.size(), 3u) << "frame " << k;
        for (std::size_t c = 0; c < 3; ++c) {
            const Expected& e = k == 0 ? first[c] : second[c];
            EXPECT_EQ(criteria[c].name, e.name);
            EXPECT_NEAR(criteria[c].value, e.value, 1e-12);
            EXPECT_NEAR(criteria[c].threshold, e.threshold, 1e-15);
            EXPECT_EQ(criteria[c].converged, e.met);
        }
    }
    // Unused criteria (RMS force and displacement) hold nothing back.
    EXPECT_EQ(m.convergenceFlags, (std::array<int, 4>{1, 1, 1, 1}));

    ASSERT_EQ(m.frames[0].forces.size(), 3u);
    EXPECT_DOUBLE_EQ(m.frames[0].forces[0].z, 0.030231526420);
    EXPECT_EQ(m.frames[0].forces[2].atomicNumber, 1);
    ASSERT_EQ(m.forces.size(), 3u);
    EXPECT_DOUBLE_EQ(m.forces[1].y, -0.000011);
    EXPECT_EQ(m.forcesAreGradients, 1);

    EXPECT_EQ(m.summary.basis, "CC-PVDZ");
    EXPECT_EQ(m.summary.method, "DF-RHF");
    EXPECT_EQ(m.summary.charge, 0);
    EXPECT_EQ(m.summary.multiplicity, 1);
    ASSERT_TRUE(m.summary.dipoleDebye.has_value());
    EXPECT_DOUBLE_EQ(*m.summary.dipoleDebye, 2.0314);
    EXPECT_EQ(m.summary.jobTypes, std::vector<std::string>{"optimisation"});
}

// A CCSD(T) job's energy is its last total energy (not the spin-scaled ones); the displaced
// geometries of the finite differences, their energies and gradients are not the job's; the
// modes with an imaginary one printed "412.5000i" and IR intensities.
TEST(Psi4Fixture, CorrelatedEnergyDisplacementsAndModes) {
    const ReadResult r = readOutput(fixturePath("psi4/freq_correlated.out"));
    ASSERT_EQ(r.status, 0);
    const Molecule& m = *r.molecule;
    ASSERT_EQ(m.frames.size(), 1u);
    EXPECT_DOUBLE_EQ(m.frames[0].energy, -75.017834880707767);
    EXPECT_DOUBLE_EQ(m.lastEnergy, -75.017834880707767);
    EXPECT_DOUBLE_EQ(m.atoms[0].z, -0.065775570547);
    ASSERT_TRUE(m.summary.finalEnergy.has_value());
    EXPECT_EQ(m.summary.finalEnergy->label, "CCSD(T)");
    EXPECT_EQ(m.summary.charge, 1);
    EXPECT_EQ(m.summary.multiplicity, 2);
    EXPECT_TRUE(m.forces.empty());
    EXPECT_EQ(m.hasForces, 0);

    ASSERT_EQ(m.chargeTables.size(), 1u);
    EXPECT_EQ(m.chargeTables[0].kind, "mulliken");
    EXPECT_DOUBLE_EQ(m.atoms[0].charge, -0.36670 / 2.0);

    ASSERT_EQ(m.modes.size(), 3u);
    EXPECT_EQ(m.hasVibrations, 1);
    EXPECT_EQ(m.modes[0].imaginary, 1);
    EXPECT_DOUBLE_EQ(m.modes[0].frequency, 412.5);
    EXPECT_EQ(m.modes[1].imaginary, 0);
    EXPECT_DOUBLE_EQ(m.modes[2].intensity, 1234.5678);
    EXPECT_EQ(m.modes[2].intensityKind, IntensityKind::kmPerMol);
    ASSERT_EQ(m.modes[1].displacements.size(), 3u);
    EXPECT_DOUBLE_EQ(m.modes[1].displacements[2].y, 0.58);
    EXPECT_DOUBLE_EQ(m.modes[2].displacements[1].z, -0.43);

    const FileSummary& s = m.summary;
    ASSERT_TRUE(s.zeroPointCorrection && s.enthalpyCorrection && s.gibbsCorrection);
    EXPECT_DOUBLE_EQ(*s.zeroPointCorrection, 0.021331);
    EXPECT_DOUBLE_EQ(*s.gibbsCorrection, 0.003676);
    ASSERT_TRUE(s.enthalpy && s.freeEnergy && s.temperature);
    EXPECT_DOUBLE_EQ(*s.enthalpy, -74.9927257);
    EXPECT_DOUBLE_EQ(*s.freeEnergy, -75.0141590);
    EXPECT_DOUBLE_EQ(*s.temperature, 298.15);
    EXPECT_FALSE(s.thermalEnergyCorrection.has_value());
}

// The fixture's unrestricted table follows the SCF of the geometry; a restricted open-shell
// one printed for a displaced geometry of the finite differences is not the file's.
TEST(Psi4Fixture, OrbitalEnergiesOfBothSpins) {
    const std::string text = fileText(fixturePath("psi4/freq_correlated.out"));
    const ReadResult r = readText(text);
    ASSERT_TRUE(r.molecule->orbitals);
    const Orbitals& orbitals = *r.molecule->orbitals;
    ASSERT_EQ(orbitals.sets.size(), 2u);
    const OrbitalSet& alpha = orbitals.sets[0];
    const OrbitalSet& beta = orbitals.sets[1];
    EXPECT_EQ(alpha.spin, Spin::alpha);
    EXPECT_EQ(beta.spin, Spin::beta);
    EXPECT_EQ(alpha.energies, (std::vector<double>{-20.904512, -1.754310, -0.985421, -0.901234,
                                                   -0.854321, 0.112345, 0.203456}));
    EXPECT_EQ(alpha.occupations, (std::vector<double>{1, 1, 1, 1, 1, 0, 0}));
    EXPECT_EQ(alpha.symmetries,
              (std::vector<std::string>{"A1", "A1", "B2", "A1", "B1", "A1", "B2"}));
    EXPECT_EQ(alpha.homo, 4);
    EXPECT_EQ(beta.energies[4], -0.354321);
    EXPECT_EQ(beta.symmetries[4], "B1");
    EXPECT_EQ(beta.occupations, (std::vector<double>{1, 1, 1, 1, 0, 0, 0}));
    EXPECT_EQ(beta.homo, 3);

    // Without the displacement line, the second table is the last SCF's: one set with the
    // singly occupied orbital between the doubly occupied and the virtual ones.
    std::string undisplaced = text;
    const std::size_t loading = undisplaced.find("  //    Loading displacement");
    ASSERT_NE(loading, std::string::npos);
    undisplaced.erase(loading, undisplaced.find('\n', loading) - loading);
    const ReadResult plain = readText(undisplaced);
    ASSERT_TRUE(plain.molecule->orbitals);
    ASSERT_EQ(plain.molecule->orbitals->sets.size(), 1u);
    const OrbitalSet& restricted = plain.molecule->orbitals->sets[0];
    EXPECT_EQ(restricted.spin, Spin::restricted);
    EXPECT_EQ(restricted.occupations, (std::vector<double>{2, 2, 2, 2, 1, 0, 0}));
    EXPECT_EQ(restricted.energies[4], -0.4);
    EXPECT_EQ(restricted.homo, 4);

    // A table cut before its end is not shown, wherever the cut falls.
    const std::size_t table = text.find("Orbital Energies [Eh]");
    for (const char* cutBefore :
         {"Beta Occupied:", "1B1    -0.354321", "4A1     0.154321", "Final Occupation by Irrep:"}) {
        SCOPED_TRACE(cutBefore);
        const std::size_t at = text.find(cutBefore, table);
        ASSERT_NE(at, std::string::npos);
        const ReadResult cut = readText(text.substr(0, at));
        EXPECT_FALSE(cut.molecule->orbitals && !cut.molecule->orbitals->sets.empty());
    }
}

// Our water file in Psi4's layout: a spherical basis printed with "print_basis" (the second H
// not printed, as symmetry-equivalent atoms are not) and orbitals with "print_mos" that are
// orthonormal over it once p is read as z, x, y.
TEST(Psi4Fixture, PrintedBasisAndOrbitals) {
    const std::string text = fileText(fixturePath("psi4/water_mos.out"));
    const ReadResult r = readText(text);
    ASSERT_EQ(r.status, 0);
    ASSERT_TRUE(r.molecule->orbitals);
    const Orbitals& orbitals = *r.molecule->orbitals;
    EXPECT_EQ(orbitals.basis.functionCount, 12);
    ASSERT_EQ(orbitals.basis.shells.size(), 6u);
    EXPECT_EQ(orbitals.basis.shells[3].l, 2);
    EXPECT_EQ(orbitals.basis.shells[5].atom, 2);
    EXPECT_EQ(orbitals.basis.shells[5].exponents, orbitals.basis.shells[4].exponents);
    EXPECT_NEAR(orbitals.basis.shells[5].centreBohr[0], 0.7 / 0.52917721067, 1e-9);
    EXPECT_EQ(orbitals.functions, "pure");
    EXPECT_EQ(orbitals.convention, "Psi4");
    EXPECT_TRUE(orbitals.warning.empty()) << orbitals.warning;
    EXPECT_LT(orbitals.orthonormalityDeviation, 1e-5);
    ASSERT_EQ(orbitals.sets.size(), 1u);
    const OrbitalSet& set = orbitals.sets[0];
    ASSERT_TRUE(set.hasCoefficients());
    EXPECT_EQ(set.coefficients.cols(), 12);
    EXPECT_EQ(set.energies[11], 2.442);
    EXPECT_EQ(set.occupations[4], 2.0);
    EXPECT_EQ(set.occupations[5], 0.0);
    EXPECT_EQ(set.homo, 4);
    EXPECT_EQ(set.symmetries[7], "A");
    // The HOMO has a value near the oxygen: the orbitals draw.
    EXPECT_GT(std::fabs(orbitalValue(orbitals.basis, set, set.homo, {0.5, 0.5, 0.5})), 1e-3);

    // Cut or damaged coefficient tables leave the energies of the table before them, over the
    // basis; a cut basis leaves no basis.
    const auto readOf = [](const std::string& t) { return readText(t); };
    const std::size_t mos = text.find("==> Molecular Orbitals <==");
    std::string starred = text;
    starred.replace(text.find("0.1196830", mos), 9, "*********");
    std::string rowLeftOut = text;
    const std::size_t row = rowLeftOut.find(" 7    O1 d+1", rowLeftOut.find("  6  ", mos));
    rowLeftOut.erase(row, rowLeftOut.find('\n', row) + 1 - row);
    for (const std::string& damaged :
         {text.substr(0, text.find("Occ", mos)), text.substr(0, text.find("*** tstop()")), starred,
          rowLeftOut}) {
        const ReadResult d = readOf(damaged);
        ASSERT_TRUE(d.molecule->orbitals);
        EXPECT_EQ(d.molecule->orbitals->basis.functionCount, 12);
        ASSERT_EQ(d.molecule->orbitals->sets.size(), 1u);
        EXPECT_FALSE(d.molecule->orbitals->sets[0].hasCoefficients());
        EXPECT_EQ(d.molecule->orbitals->sets[0].energies.size(), 12u);
    }
    const ReadResult cutBasis = readOf(text.substr(0, text.find("    H   2")));
    EXPECT_FALSE(cutBasis.molecule->orbitals);
}

// The unrestricted variant: alpha and beta orbitals, each orthonormal over the basis; beta
// orbitals cut short leave both spins without coefficients.
TEST(Psi4Fixture, PrintedUnrestrictedOrbitals) {
    const std::string text = fileText(fixturePath("psi4/water_uhf_mos.out"));
    const ReadResult r = readText(text);
    ASSERT_TRUE(r.molecule->orbitals);
    const Orbitals& orbitals = *r.molecule->orbitals;
    ASSERT_EQ(orbitals.sets.size(), 2u);
    EXPECT_EQ(orbitals.convention, "Psi4");
    EXPECT_LT(orbitals.orthonormalityDeviation, 1e-5);
    const OrbitalSet& alpha = orbitals.sets[0];
    const OrbitalSet& beta = orbitals.sets[1];
    EXPECT_EQ(alpha.spin, Spin::alpha);
    EXPECT_EQ(beta.spin, Spin::beta);
    ASSERT_TRUE(alpha.hasCoefficients() && beta.hasCoefficients());
    EXPECT_FALSE(alpha.coefficients.isApprox(beta.coefficients));
    EXPECT_EQ(alpha.homo, 4);
    EXPECT_EQ(beta.homo, 3);
    EXPECT_EQ(beta.energies[4], -0.3826);
    EXPECT_EQ(beta.occupations[4], 0.0);

    const ReadResult cut = readText(text.substr(0, text.find("Occ", text.find("Beta-Spin"))));
    ASSERT_TRUE(cut.molecule->orbitals);
    ASSERT_EQ(cut.molecule->orbitals->sets.size(), 2u);
    EXPECT_FALSE(cut.molecule->orbitals->sets[0].hasCoefficients());
    EXPECT_FALSE(cut.molecule->orbitals->sets[1].hasCoefficients());
    // Beta coefficient rows with no heading of orbital numbers before them: the alpha groups'
    // columns are gone, so the rows have no orbital to go to (they were written into freed
    // memory). The beta set is not whole: neither set gets coefficients.
    std::string headless = text;
    const std::size_t betaBlock = headless.find("Beta-Spin");
    const std::size_t heading = headless.find("1            2", betaBlock);
    headless.erase(heading, headless.find('\n', heading) + 1 - heading);
    const ReadResult broken = readText(headless);
    ASSERT_TRUE(broken.molecule->orbitals);
    for (const OrbitalSet& set : broken.molecule->orbitals->sets)
        EXPECT_FALSE(set.hasCoefficients());
}

// Psi4 before 1.2: the frequencies of the finite differences as a list without the modes;
// the displacements end with it, so a geometry printed after it is a frame again.
TEST(Psi4Fixture, FrequencyListOfOlderVersions) {
    const ReadResult r = readOutput(fixturePath("psi4/freq_list.out"));
    ASSERT_EQ(r.status, 0);
    const Molecule& m = *r.molecule;
    EXPECT_EQ(m.programVersion, "1.0.0");
    ASSERT_EQ(m.frames.size(), 2u);
    EXPECT_DOUBLE_EQ(m.frames[0].energy, -75.9897958196546410);
    EXPECT_TRUE(std::isnan(m.frames[1].energy));
    EXPECT_DOUBLE_EQ(m.frames[1].positions[0].z, -0.07);
    ASSERT_EQ(m.modes.size(), 3u);
    EXPECT_EQ(m.modesFrame, 0u);
    EXPECT_EQ(m.modes[0].imaginary, 1);
    EXPECT_DOUBLE_EQ(m.modes[0].frequency, 412.5);
    EXPECT_DOUBLE_EQ(m.modes[2].frequency, 4113.3804);
    EXPECT_EQ(m.modes[2].imaginary, 0);
    EXPECT_TRUE(m.modes[1].displacements.empty());
}

// An optimisation whose gradients come from energies: the displaced geometries of each step
// end where the finite differences take in their energies, and the next step is a frame.
TEST(Psi4Fixture, DisplacementsEndWhenTheirEnergiesAreTakenIn) {
    const std::string geometry = "    Geometry (in Angstrom), charge = 0, multiplicity = 1:\n\n";
    const auto table = [&](const char* z) {
        return geometry + "           H          0.0     0.0    " + z +
               "\n           H          0.0     0.0     0.7\n\n";
    };
    const ReadResult r = readText(
        "          Psi4: An Open-Source Ab Initio Electronic Structure Package\n" + table("0.0") +
        "    Total Energy =    -1.10\n" + "  //    Loading displacement 1 of 2   //\n" +
        table("0.01") + "    Total Energy =    -1.09\n" +
        "  2 energies passed in, including the reference geometry.\n" + table("-0.1") +
        "    Total Energy =    -1.12\n\n");
    ASSERT_EQ(r.status, 0);
    const Molecule& m = *r.molecule;
    ASSERT_EQ(m.frames.size(), 2u);
    EXPECT_DOUBLE_EQ(m.frames[0].energy, -1.10);
    EXPECT_DOUBLE_EQ(m.frames[1].energy, -1.12);
    EXPECT_DOUBLE_EQ(m.frames[1].positions[0].z, -0.1);
}

// The 4.0 betas spell their banner "PSI4: An Open-Source ..." and their version "PSI
// 4.0.0-beta5 Driver".
TEST(Psi4Fixture, BannerOfTheBetas) {
    const ReadResult r = readOutput(fixturePath("psi4/beta5_banner.out"));
    ASSERT_EQ(r.status, 0);
    const Molecule& m = *r.molecule;
    EXPECT_EQ(m.program, "Psi4");
    EXPECT_EQ(m.programVersion, "4.0.0-beta5");
    ASSERT_EQ(m.atoms.size(), 3u);
    EXPECT_DOUBLE_EQ(m.atoms[1].y, -0.765432109876);
    ASSERT_EQ(m.frames.size(), 1u);
    EXPECT_DOUBLE_EQ(m.frames[0].energy, -76.02345678901234);
    EXPECT_EQ(m.summary.method, "RHF");
}

// A finite-difference job of Psi4 1.0 whose first geometry is a displaced one: the undisplaced
// geometry, computed last, is the molecule with its energy and its "Orbital Energies (a.u.)";
// the drivers of 1.2 and later compute it first.
TEST(Psi4Fixture, UndisplacedGeometryOfAJobOfDisplacements) {
    const std::string text = fileText(fixturePath("psi4/fd_reference_last.out"));
    const ReadResult r = readText(text);
    ASSERT_EQ(r.status, 0);
    const Molecule& m = *r.molecule;
    ASSERT_EQ(m.frames.size(), 1u);
    EXPECT_DOUBLE_EQ(m.atoms[0].z, -0.55123456789);
    EXPECT_DOUBLE_EQ(m.frames[0].energy, -108.9533);
    EXPECT_DOUBLE_EQ(m.lastEnergy, -108.9533);
    ASSERT_TRUE(m.orbitals);
    ASSERT_EQ(m.orbitals->sets.size(), 1u);
    const OrbitalSet& set = m.orbitals->sets[0];
    EXPECT_EQ(set.energies, (std::vector<double>{-15.690123, -15.687654, -1.512345, -0.765432,
                                                 -0.634567, 0.123456}));
    EXPECT_EQ(set.symmetries[5], "Bg");
    EXPECT_EQ(set.occupations, (std::vector<double>{2, 2, 2, 2, 2, 0}));
    EXPECT_EQ(set.homo, 4);

    struct Case {
        const char* version;
        double z, energy;
    };
    for (const Case& c : {Case{"Psi4 1.3.1 release", -0.56123456789, -108.9511},
                          Case{"Psi4 1.1 Driver", -0.55123456789, -108.9533},
                          Case{"Psi4 (no tag) Driver", -0.55123456789, -108.9533}}) {
        SCOPED_TRACE(c.version);
        std::string other = text;
        other.replace(other.find("Psi4 1.0.0 Driver"), 17, c.version);
        const ReadResult o = readText(other);
        ASSERT_EQ(o.status, 0);
        ASSERT_EQ(o.molecule->frames.size(), 1u);
        EXPECT_DOUBLE_EQ(o.molecule->atoms[0].z, c.z);
        EXPECT_DOUBLE_EQ(o.molecule->frames[0].energy, c.energy);
    }
}

// Later versions of Psi4 (1.7 here) run the computations of finite differences as QCSchema
// jobs, the undisplaced geometry first; after a frame, none of them is one.
TEST(Psi4Fixture, QcSchemaRunsOfFiniteDifferences) {
    const std::string text = fileText(fixturePath("psi4/qcschema_findif.out"));
    const ReadResult r = readText(text);
    ASSERT_EQ(r.status, 0);
    const Molecule& m = *r.molecule;
    ASSERT_EQ(m.frames.size(), 1u);
    EXPECT_NEAR(m.atoms[0].z, -0.55123456789, 1e-9);
    EXPECT_DOUBLE_EQ(m.frames[0].energy, -108.9533);
    ASSERT_EQ(m.forces.size(), 2u);
    EXPECT_EQ(m.forces[0].z, 0.0);

    // The same runs after an optimisation's last frame leave it alone.
    std::string afterFrame = text;
    const std::string frame = "    Geometry (in Angstrom), charge = 0, multiplicity = 1:\n\n"
                              "         N     0.0     0.0    -0.55\n"
                              "         N     0.0     0.0     0.55\n\n"
                              "  @RHF Final Energy:   -108.9500\n\n";
    afterFrame.insert(afterFrame.find("    Number of geometries"), frame);
    const ReadResult a = readText(afterFrame);
    ASSERT_EQ(a.status, 0);
    ASSERT_EQ(a.molecule->frames.size(), 1u);
    EXPECT_DOUBLE_EQ(a.molecule->atoms[0].z, -0.55);
    EXPECT_DOUBLE_EQ(a.molecule->frames[0].energy, -108.95);
}

// Cut anywhere, the fixtures still give only what was whole.
TEST(Psi4Fixture, CutFixturesShowOnlyWholeBlocks) {
    for (const char* name : {"psi4/opt_steps.out", "psi4/freq_correlated.out", "psi4/freq_list.out",
                             "psi4/water_mos.out", "psi4/water_uhf_mos.out",
                             "psi4/fd_reference_last.out", "psi4/qcschema_findif.out"})
        realref::expectCutsAreWhole(fixturePath(name), 3u, 40);
}

// Followed while they are written, the jobs of displacements show no displaced geometry.
TEST(Psi4Follow, GrowingJobsOfDisplacementsEndAsAWholeRead) {
    for (const char* name : {"psi4/fd_reference_last.out", "psi4/qcschema_findif.out"})
        realref::followInChunks(fixturePath(name), 4u, 200);
}

} // namespace
