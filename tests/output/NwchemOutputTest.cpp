// The reader on real NWChem 7.0 outputs, read in place from the shared data folder and
// compared with an independent parser's reference, and on small NWChem layouts of our own.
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
    {"NWChem7.0__water_mp2.out",     -75.002378700325},    // "Total MP2 energy"
    {"NWChem7.0__water_ccsd(t).out", -75.017834858913247}, // "CCSD(T) total energy / hartree"
};
// clang-format on

// Where the reference misreads the file, it is put right here from the file's own text.
void correctReference(const std::string& name, reference::json& ref) {
    if (name == "NWChem7.0__C_bigbasis_spherical.out") {
        // One atom: "    1 C    6     6.00   1.99 -0.03 ..." whose shell charges run on to the
        // next line, "  0.00  0.00  0.00  0.00", which the reference takes for a second atom.
        ref["atomcharges"]["mulliken"] = {0.0};
    }
}

TEST(NwchemRealOutputs, AgreeWithTheReference) {
    const auto names = reference::outputsOf("NWChem");
    if (names.empty())
        GTEST_SKIP() << "no NWChem outputs in " << reference::programsDir();
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string path = reference::programsDir() + "/NWChem/" + name;
        const auto r = readOutput(path);
        const Molecule& m = *r.molecule;
        auto ref = reference::load(path);
        correctReference(name, ref);
        ASSERT_EQ(r.status, 0);
        EXPECT_EQ(m.program, "NWChem");
        reference::expectGeometry(m, ref);
        const auto total = correlatedTotals.find(name);
        reference::expectLastEnergy(m, ref,
                                    total == correlatedTotals.end() ? Frame::none : total->second);
        reference::expectModes(m, ref);
        reference::expectMulliken(m, ref);
        reference::expectGradients(m, ref);
        if (ref.contains("charge")) {
            EXPECT_EQ(m.summary.charge, ref["charge"].get<int>());
        }
        if (ref.contains("mult")) {
            EXPECT_EQ(m.summary.multiplicity, ref["mult"].get<int>());
        }
    }
}

} // namespace
