// The reader on real Q-Chem 5.4 outputs, read in place from the shared data folder and
// compared with an independent parser's reference, and on small Q-Chem layouts of our own.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "OutputTestSupport.h"
#include "ProgramReference.h"

namespace {

// Correlated jobs: the last frame's energy is the file's final total energy, where the
// reference gives only the SCF energy.
// clang-format off
const std::map<std::string, double> correlatedTotals = {
    {"QChem5.4__water_mp2.out",      -75.00228214}, // "MP2         total energy ="
    {"QChem5.4__water_mp3.out",      -75.01287923}, // "MP3 energy                 ="
    {"QChem5.4__water_mp4.out",      -75.016143404}, // "EMP4                   ="
    {"QChem5.4__water_mp4sdq.out",   -75.016089019}, // "EMP4SDQ                ="
    {"QChem5.4__water_ccd.out",      -75.01737790}, // "CCD total energy          ="
    {"QChem5.4__water_ccsd.out",     -75.01768352}, // "CCSD total energy          ="
    {"QChem5.4__water_ccsd(t).out",  -75.01776030}, // "CCSD(T) total energy       ="
};
// clang-format on

// Where the reference misreads the file, it is put right here from the file's own text.
void correctReference(const std::string& name, reference::json& ref) {
    using reference::eVPerHartree;
    if (name == "QChem5.4__dvb_raman.out") {
        // One "Standard Nuclear Orientation" is printed, followed by "Total energy in the final
        // basis set =     -382.3003620945"; the 19 later SCF energies and "Gradient of SCF
        // Energy" tables of the finite-difference run belong to displaced geometries that the
        // file never prints, yet the reference takes the last of them for the one geometry.
        ref["scfenergies"] = {-382.3003620945 * eVPerHartree};
        ref.erase("grads");
    }
    if (name == "QChem5.4__water_ir_anharm.out") {
        // The 50th geometry, printed before the last "VIBRATIONAL ANALYSIS", is the first one
        // again (O at -0.0000000000 0.0000000000 0.1191593746 ...), whose energy is "Total
        // energy in the final basis set =      -75.3178467153"; the reference lists 49 energies
        // for 50 geometries, its last one that of the displaced 49th geometry.
        ref["scfenergies"].push_back(-75.3178467153 * eVPerHartree);
    }
}

TEST(QChemRealOutputs, AgreeWithTheReference) {
    const auto names = reference::outputsOf("QChem");
    if (names.empty())
        GTEST_SKIP() << "no Q-Chem outputs in " << reference::programsDir();
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string path = reference::programsDir() + "/QChem/" + name;
        const auto r = readOutput(path);
        const Molecule& m = *r.molecule;
        auto ref = reference::load(path);
        correctReference(name, ref);
        ASSERT_EQ(r.status, 0);
        EXPECT_EQ(m.program, "Q-Chem");
        EXPECT_EQ(m.programVersion, "5.4.1");
        reference::expectGeometry(m, ref);
        const auto total = correlatedTotals.find(name);
        reference::expectLastEnergy(m, ref,
                                    total == correlatedTotals.end() ? Frame::none : total->second);
        reference::expectModes(m, ref);
        reference::expectMulliken(m, ref);
        reference::expectGradients(m, ref);
        EXPECT_EQ(m.summary.charge, ref["charge"].get<int>());
        EXPECT_EQ(m.summary.multiplicity, ref["mult"].get<int>());
    }
}

} // namespace
