// The inspector's "summary" and "cell": what real outputs print about their run, compared
// with numbers read from the files' own text, and keys left out where a file says nothing.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sys/wait.h>

#include <nlohmann/json.hpp>

#include "support/TempFile.h"
#include "tests/support/Prerequisites.h"

namespace {

const std::string sharedData = SHARED_DATA_DIR;

// The one JSON line quilleron-inspect writes for `path`.
nlohmann::json inspectLine(const std::string& path) {
    const std::string command = std::string(INSPECT_EXE) + " '" + path + "' 2>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return {};
    std::string output;
    std::array<char, 4096> chunk;
    while (std::size_t n = std::fread(chunk.data(), 1, chunk.size(), pipe))
        output.append(chunk.data(), n);
    pclose(pipe);
    return nlohmann::json::parse(output.substr(0, output.find('\n')));
}

constexpr double kilojoulePerMolPerHartree = 2625.499639479;
constexpr double kcalPerMolPerHartree = 627.5094740631;

// What a file prints, as a test reads it off the text; empty where the file prints nothing.
struct Printed {
    const char* path;
    const char* program;
    std::vector<std::string> jobTypes;
    double energy;
    const char* energyUnit;
    const char* energyLabel;
    std::optional<double> zeroPoint;
    std::optional<double> freeEnergy;
    std::optional<double> gibbsCorrection;
    int imaginary;
    std::optional<int> charge;
    std::optional<int> multiplicity;
};

} // namespace

TEST(InspectSummary, RealOutputsGiveWhatTheyPrint) {
    REQUIRE_SHARED_FILE(sharedData + "/realdata");
    const Printed cases[] = {
        // Gaussian optimisation + frequencies:
        //  Charge =  0 Multiplicity = 1
        //  SCF Done:  E(RB3LYP) =  -2633.87767153     A.U. after    1 cycles   (the last)
        //  Zero-point correction=                           0.097560 (Hartree/Particle)
        //  Thermal correction to Gibbs Free Energy=         0.065820
        //  Sum of electronic and thermal Free Energies=        -2633.811851
        //  Frequencies --    129.5512   ...   (none negative)
        {"Gaussian/BSL_opt_freq_DFT.out",
         "Gaussian",
         {"optimisation", "frequencies"},
         -2633.87767153,
         "hartree",
         "SCF Done",
         0.097560,
         -2633.811851,
         0.065820,
         0,
         0,
         1},
        // Gaussian frequency job at a point that is no minimum:
        //  SCF Done:  E(RHF) = -0.702943622283     A.U. after    1 cycles
        //  Zero-point correction=                           0.000000 (Hartree/Particle)
        //  Sum of electronic and thermal Free Energies=           -0.716723
        //  Frequencies -- -1407.9574
        {"Gaussian/test_H2.log",
         "Gaussian",
         {"frequencies"},
         -0.702943622283,
         "hartree",
         "SCF Done",
         0.0,
         -0.716723,
         -0.013779,
         1,
         0,
         1},
        // GAMESS frequency job (RUNTYP=HESSIAN):
        //  MULT  =       1     ICHARG=       0
        //  FINAL R-B3LYP ENERGY IS    -1272.9354719610 AFTER  15 ITERATIONS
        //         0.059693 HARTREE/MOLECULE    13101.026396 CM**-1/MOLECULE
        //  TOTAL    171.696   174.175    76.812    82.160    90.475   326.557   (kJ/mol)
        // GAMESS prints no sum of the electronic and the thermal free energy.
        {"GAMESS/trithiolane_polar_freq.out",
         "GAMESS",
         {"frequencies"},
         -1272.9354719610,
         "hartree",
         "FINAL R-B3LYP ENERGY",
         0.059693,
         std::nullopt,
         76.812 / kilojoulePerMolPerHartree,
         0,
         0,
         1},
        // MOPAC force job:
        //  *                 CHARGE ON SYSTEM =    +1
        //  *  SINGLET    - SPIN STATE DEFINED AS A SINGLET
        //          HEAT OF FORMATION =      80.181933 KCALS/MOLE
        //          ZERO POINT ENERGY      99.406 KCAL/MOL
        // No thermochemistry (no THERMO keyword).
        {"MOPAC/9S3_uuu_Cs_cation_freq_PM7.out",
         "MOPAC",
         {"frequencies"},
         80.181933,
         "kcal/mol",
         "HEAT OF FORMATION",
         99.406 / kcalPerMolPerHartree,
         std::nullopt,
         std::nullopt,
         0,
         1,
         1},
    };
    for (const Printed& c : cases) {
        SCOPED_TRACE(c.path);
        const nlohmann::json line = inspectLine(sharedData + "/realdata/" + c.path);
        ASSERT_TRUE(line.contains("summary"));
        const nlohmann::json& s = line["summary"];
        EXPECT_EQ(s["program"], c.program);
        EXPECT_EQ(s["jobTypes"], c.jobTypes);
        EXPECT_DOUBLE_EQ(s["finalEnergy"]["value"].get<double>(), c.energy);
        EXPECT_EQ(s["finalEnergy"]["unit"], c.energyUnit);
        EXPECT_EQ(s["finalEnergy"]["label"], c.energyLabel);
        ASSERT_EQ(s.contains("zeroPointCorrection"), c.zeroPoint.has_value());
        if (c.zeroPoint) {
            EXPECT_NEAR(s["zeroPointCorrection"].get<double>(), *c.zeroPoint, 1e-12);
        }
        const nlohmann::json thermo = s.value("thermochemistry", nlohmann::json::object());
        ASSERT_EQ(thermo.contains("freeEnergy"), c.freeEnergy.has_value());
        if (c.freeEnergy) {
            EXPECT_DOUBLE_EQ(thermo["freeEnergy"].get<double>(), *c.freeEnergy);
        }
        ASSERT_EQ(thermo.contains("gibbsCorrection"), c.gibbsCorrection.has_value());
        if (c.gibbsCorrection) {
            EXPECT_NEAR(thermo["gibbsCorrection"].get<double>(), *c.gibbsCorrection, 1e-12);
            //  Temperature   298.150 Kelvin.  Pressure   1.00000 Atm.
            //  THERMOCHEMISTRY AT T=  298.15 K ... P=  1.01325E+05 PASCAL.
            EXPECT_DOUBLE_EQ(thermo["temperature"].get<double>(), 298.15);
            EXPECT_NEAR(thermo["pressure"].get<double>(), 1.0, 1e-12);
        }
        EXPECT_EQ(s["imaginaryFrequencies"]["count"], c.imaginary);
        EXPECT_EQ(s["imaginaryFrequencies"].contains("lowest"), c.imaginary > 0);
        ASSERT_EQ(s.contains("charge"), c.charge.has_value());
        if (c.charge) {
            EXPECT_EQ(s["charge"], *c.charge);
        }
        ASSERT_EQ(s.contains("multiplicity"), c.multiplicity.has_value());
        if (c.multiplicity) {
            EXPECT_EQ(s["multiplicity"], *c.multiplicity);
        }
    }
}

TEST(InspectSummary, MethodsVersionsAndOptimisations) {
    REQUIRE_SHARED_FILE(sharedData + "/realdata");
    {
        //  Gaussian 09:  ES64L-G09RevD.01 24-Apr-2013
        //  # opt freq rb3lyp/6-311++g(3df,3pd) geom=connectivity
        //  Standard basis: 6-311++G(3df,3pd) (5D, 7F)
        // 16 convergence tables in the optimisation step, the last all YES; the frequency
        // step's own table does not count.
        const nlohmann::json s =
            inspectLine(sharedData + "/realdata/Gaussian/BSL_opt_freq_DFT.out")["summary"];
        EXPECT_EQ(s["programVersion"], "09 ES64L-G09RevD.01");
        EXPECT_EQ(s["method"], "rb3lyp");
        EXPECT_EQ(s["basis"], "6-311++G(3df,3pd)");
        EXPECT_EQ(s["formula"], "C6H6Se");
        EXPECT_EQ(s["atoms"], 13);
        EXPECT_EQ(s["optimisation"], (nlohmann::json{{"converged", true}, {"steps", 16}}));
        //     X=   -0.8426    Y=    0.5009    Z=    0.0369  Tot=    0.9809   (the last)
        EXPECT_DOUBLE_EQ(s["dipole"].get<double>(), 0.9809);
    }
    {
        //  RESULTS OF MOLLER-PLESSET 2ND ORDER CORRECTION ARE ...  E(MP2)= -75.0022821173
        //  SCFTYP=RHF  ... MPLEVL=       2 ;  GBASIS=STO          IGAUSS=       3
        const nlohmann::json s =
            inspectLine(sharedData + "/realdata/GAMESS/water_mp2.out")["summary"];
        EXPECT_EQ(s["programVersion"], "1 MAY 2012 (R1)");
        EXPECT_EQ(s["method"], "SCFTYP=RHF MPLEVL=2");
        EXPECT_EQ(s["basis"], "GBASIS=STO IGAUSS=3");
        EXPECT_EQ(s["finalEnergy"]["label"], "E(MP2)");
        EXPECT_DOUBLE_EQ(s["finalEnergy"]["value"].get<double>(), -75.0022821173);
        EXPECT_EQ(s["jobTypes"], std::vector<std::string>{"single point"});
    }
    {
        //  *      Firefly version 8.0.0, build number 7651      *
        const nlohmann::json s = inspectLine(sharedData + "/realdata/GAMESS/h2o.log")["summary"];
        EXPECT_EQ(s["program"], "Firefly");
        EXPECT_EQ(s["programVersion"], "8.0.0, build number 7651");
    }
    {
        // MOPAC2012 prints no spin state for this anion: no multiplicity is made up.
        //           FINAL HEAT OF FORMATION =         13.25835 KCAL/MOL
        const nlohmann::json s = inspectLine(sharedData + "/realdata/MOPAC/co-.out")["summary"];
        EXPECT_EQ(s["charge"], -1);
        EXPECT_FALSE(s.contains("multiplicity"));
        EXPECT_EQ(s["finalEnergy"]["label"], "FINAL HEAT OF FORMATION");
        EXPECT_DOUBLE_EQ(s["finalEnergy"]["value"].get<double>(), 13.25835);
        EXPECT_EQ(s["programVersion"], "12.151M");
    }
}

TEST(InspectSummary, AFileThatSaysNothingOfItsRunGetsOnlyWhatTheDocumentHolds) {
    const nlohmann::json line = inspectLine(std::string(TEST_DATA_DIR) + "/water.xyz");
    const nlohmann::json& s = line["summary"];
    EXPECT_EQ(s["formula"], "H2O");
    EXPECT_EQ(s["atoms"], 3);
    EXPECT_EQ(s["frames"], 1);
    for (const char* key : {"program", "charge", "multiplicity", "finalEnergy", "optimisation",
                            "imaginaryFrequencies", "zeroPointCorrection", "thermochemistry",
                            "dipole", "method", "basis", "jobTypes"})
        EXPECT_FALSE(s.contains(key)) << key;
    EXPECT_FALSE(line.contains("cell"));
}

TEST(InspectSummary, CellOfAPeriodicGaussianRun) {
    const std::string excerpt = sharedData + "/excerpts/gaussian03-periodic-tv.txt";
    REQUIRE_SHARED_FILE(excerpt);
    std::ifstream in(excerpt, std::ios::binary);
    const TempFile file("periodic.log", std::string(std::istreambuf_iterator<char>(in),
                                                    std::istreambuf_iterator<char>()));
    const nlohmann::json line = inspectLine(file.path());
    ASSERT_TRUE(line.contains("cell"));
    // The last orientation table's row of atomic number -2:
    //    27         -2             0        7.995106   -0.002422   -0.000794
    // (one vector: a chain; "Lengths of translation vectors:      7.995107").
    ASSERT_EQ(line["cell"].size(), 1u);
    const std::vector<double> vector = line["cell"][0];
    // The geometry readers keep single precision, as for the atoms.
    const double printed[3] = {7.995106, -0.002422, -0.000794};
    ASSERT_EQ(vector.size(), 3u);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(vector[static_cast<std::size_t>(k)], printed[k], 1e-6);
    EXPECT_EQ(line["atoms"].size(), 26u); // the vector is not an atom
}
