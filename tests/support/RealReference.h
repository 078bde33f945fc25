// One way to judge a read of a real file of the shared data folder against the reference that
// independent parsers wrote beside it (X.ref.json). Each folder's reference has its own layout
// and units; `expectedFrom` turns it into one expectation in the reader's units (hartree,
// angstrom, cm-1), on which the reference's known faults are put right from the file's own
// lines, and `expectAgrees` holds the read to every quantity the expectation has, by one rule
// each. `expectCutsAreWhole` and `followInChunks` are the one check of a file cut at random
// bytes and the one check of a file followed while it grows.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "model/Molecule.h"
#include "model/Orbitals.h"
#include "readers/FollowedFile.h"
#include "readers/FormatDispatch.h"
#include "support/TempFile.h"

namespace realref {

using json = nlohmann::json;

// The factor the references' parsers used between hartree and electronvolt.
constexpr double eVPerHartree = 27.21138505;
constexpr double angstromPerBohr = 0.52917721067;

// Tolerances. Where the comparisons of the separate folders differed, each is the strictest
// of them that every file meets: the references hold the printed numbers, so whatever is not
// a conversion is compared at the printed precision.
constexpr double geometryTolerance = 1e-6;     // angstrom
constexpr double energyTolerance = 1e-8;       // hartree
constexpr double frequencyTolerance = 1e-3;    // cm-1
constexpr double intensityTolerance = 1e-4;    // absolute, and 1e-3 relative at most
constexpr double displacementTolerance = 1e-6; // as printed
constexpr double chargeTolerance = 1e-6;       // as printed
constexpr double orbitalTolerance = 1e-6;      // hartree
// hartree/bohr, as printed: the older programs' readers keep a printed number to a float's
// precision, one part in 2^23 of the value.
inline double gradientTolerance(double value) {
    return std::max(1e-9, std::fabs(value) / 8388608.0);
}
constexpr double pointValueTolerance = 1e-6; // an orbital's value at a point

inline std::string sharedDir(const std::string& folder) {
    return std::string(SHARED_DATA_DIR) + "/" + folder;
}

inline std::string textOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A wrong value of a reference, put right from the file: `proof` is text the file holds (a
// line, or lines in a row) that shows the right value, and `patch` a JSON patch of the
// expectation that puts it there.
// `adjust`, where given, puts right what a patch cannot write out (a unit taken for another).
struct Fault {
    const char* proof;
    const char* patch;
    void (*adjust)(json& expected, const json& reference) = nullptr;
};

// One real file: the folder of the shared data, the file's path in it, the quantities the read
// is held to (names of the expectation's members, blank-separated; "-name" for one the
// reference holds that the program's reader does not read), and the reference's faults.
struct RealFile {
    const char* folder;
    const char* path;
    const char* quantities;
    std::vector<Fault> faults = {};
};

inline std::string pathOf(const RealFile& file) {
    return sharedDir(file.folder) + "/" + file.path;
}

inline std::vector<std::string> wordsOf(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text + " ") {
        if (c != ' ') {
            word += c;
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    return words;
}

inline json member(const json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() ? json() : *it;
}

inline bool present(const json& value) {
    return !value.is_null() && !(value.is_array() && value.empty());
}

inline json hartreesOf(const json& electronVolts) {
    json out = json::array();
    for (const json& e : electronVolts)
        out.push_back(e.is_null() ? json() : json(e.get<double>() / eVPerHartree));
    return out;
}

// programs/: what an established parser read, energies in eV.
inline json fromProgramReference(const json& ref) {
    json e = json::object();
    if (ref.contains("error"))
        return e;
    e["elements"] = ref["atomnos"];
    e["geometry"] = ref["coordsLast"];
    e["frames"] = ref["nframes"];
    const json energies = hartreesOf(ref["scfenergies"]);
    e["energy"] = energies.back();
    // One energy a frame, where the reference lists one for each of several.
    if (energies.size() > 1 && energies.size() == ref["nframes"].get<std::size_t>())
        e["frameEnergies"] = energies;
    if (present(member(ref, "vibfreqs"))) {
        e["frequencies"] = ref["vibfreqs"];
        if (present(member(ref, "vibirs")))
            e["intensities"] = ref["vibirs"];
        if (present(member(ref, "vibdisps")))
            e["displacements"] = ref["vibdisps"];
    }
    for (const auto& [kind, refKind] :
         {std::pair{"mulliken", "mulliken"}, std::pair{"loewdin", "lowdin"}}) {
        const json table = member(member(ref, "atomcharges"), refKind);
        if (present(table))
            e["charges"][kind] = table;
    }
    if (e.contains("charges") && e["charges"].contains("mulliken"))
        e["atomCharges"] = e["charges"]["mulliken"];
    if (present(member(ref, "moenergies"))) {
        for (const json& set : ref["moenergies"])
            e["orbitals"]["energies"].push_back(hartreesOf(set));
        e["orbitals"]["homos"] = ref["homos"];
    }
    if (present(member(ref, "grads"))) {
        e["gradients"]["last"] = ref["grads"].back();
        e["gradients"]["frames"] = ref["grads"].size();
        if (ref["grads"].size() == ref["nframes"].get<std::size_t>())
            e["gradients"]["each"] = ref["grads"];
    } else {
        e["gradients"]["frames"] = 0;
    }
    if (ref.contains("charge"))
        e["charge"] = ref["charge"];
    if (ref.contains("mult"))
        e["multiplicity"] = ref["mult"];
    return e;
}

// realdata/: the tables a separate script read from each file, and cclib's values.
inline json fromRealDataReference(const json& ref, const std::string& text) {
    const json& ind = ref["independent"];
    const json& cclib = ref["cclib"];
    const std::string program = ref["program"];
    json e = json::object();
    json elements = json::array(), geometry = json::array();
    const auto add = [&](int z, const json& xyz) {
        elements.push_back(z);
        geometry.push_back(xyz);
    };
    if (program == "Gaussian") {
        json table = member(ind, "last_input_orientation");
        if (!present(table))
            table = member(ind, "last_standard_orientation");
        for (const json& row : table)
            add(row["atomic_number"].get<int>(), row["xyz"]);
        e["frames"] = ind["input_orientation_count"].get<int>() > 0 ? ind["input_orientation_count"]
                      : ind["standard_orientation_count"].get<int>() > 0
                          ? ind["standard_orientation_count"]
                          : ind["zmatrix_orientation_count"];
        e["lastScf"] = ind["last_scf_done_hartree"];
        e["forces"] = member(ind, "last_forces_hartree_per_bohr");
        // The last table of charges, or cclib's Mulliken charges where it has them.
        e["atomCharges"] = present(member(cclib, "atomcharges_mulliken"))
                               ? cclib["atomcharges_mulliken"]
                               : ind["last_charges"];
    } else if (program == "GAMESS") {
        for (const json& row : member(ind, "last_geometry_angstrom"))
            add(static_cast<int>(row["charge"].get<double>()), row["xyz"]);
        // The input table in bohr, then every table in angstrom.
        e["frames"] = ind["bohr_table_count"].get<int>() + ind["angs_table_count"].get<int>();
        e["lastScf"] = 0.0; // no energy of the "SCF Done" kind
        e["forces"] = member(ind, "last_gradient_hartree_per_bohr");
        e["atomCharges"] = member(ind, "last_mulliken_charges");
    } else {
        for (const json& row : member(ind, "last_cartesian_coordinates"))
            add(atomicNumberFromSymbol(row["symbol"].get<std::string>(), -1), row["xyz"]);
        e["frames"] = ind["cartesian_table_count"];
        e["lastScf"] = 0.0;
        // The charges MOPAC prints are compared with its own table elsewhere; a run that
        // prints none leaves the atoms without charges.
        if (text.find("NET ATOMIC CHARGES") == std::string::npos)
            e["atomCharges"] = std::vector<double>(geometry.size(), 0.0);
    }
    e["elements"] = elements;
    e["geometry"] = geometry;
    // Forces as printed, or none read where the file prints none.
    if (!present(member(e, "forces")))
        e["forces"] = json::array();
    if (!present(member(e, "atomCharges")))
        e.erase("atomCharges");
    // Every mode the last table prints, as printed (GAMESS's translations and rotations too);
    // MOPAC's from cclib, which reads the frequencies of its vibration descriptions.
    const json freqs =
        program == "MOPAC" ? member(cclib, "vibfreqs") : member(ind, "last_freq_block_frequencies");
    e["frequencies"] = present(freqs) ? freqs : json::array();
    if (program != "MOPAC") {
        const json irs = member(ind, "last_freq_block_ir_intensities");
        e["intensities"] = present(irs) ? irs : json(std::vector<double>(freqs.size(), 0.0));
    }
    return e;
}

// orbitals/: independent readers' atoms (bohr), orbital energies, occupations and values.
inline json fromOrbitalReference(const json& ref) {
    json e = json::object();
    if (!ref.contains("orbitals"))
        return e;
    e["elements"] = ref["atomicNumbers"];
    json geometry = json::array();
    for (const json& xyz : ref["coordinatesBohr"])
        geometry.push_back({xyz[0].get<double>() * angstromPerBohr,
                            xyz[1].get<double>() * angstromPerBohr,
                            xyz[2].get<double>() * angstromPerBohr});
    e["geometry"] = geometry;
    const json& o = ref["orbitals"];
    e["orbitals"]["all"] = o["energies"];
    e["orbitals"]["occupations"] = o["occupations"];
    e["nbasis"] = o["nbasis"];
    // Our overlap may differ from that reader's in the last digits the file prints: twice its
    // deviation, or one in a million.
    e["orthonormality"] = std::max(1e-6, 2.0 * o["orthonormality"].get<double>());
    if (o.contains("pointsBohr") && o["gridOrthonormality"].get<double>() < 0.01) {
        e["pointValues"]["points"] = o["pointsBohr"];
        e["pointValues"]["values"] = o["values"];
    }
    return e;
}

inline json expectedFrom(const RealFile& file) {
    const std::string path = pathOf(file);
    const json ref = json::parse(textOf(path + ".ref.json"));
    const std::string folder = file.folder;
    const std::string text = textOf(path);
    json e = folder == "programs"   ? fromProgramReference(ref)
             : folder == "realdata" ? fromRealDataReference(ref, text)
                                    : fromOrbitalReference(ref);
    for (const Fault& fault : file.faults) {
        SCOPED_TRACE(fault.proof);
        EXPECT_NE(text.find(fault.proof), std::string::npos)
            << "the file does not hold the lines that prove the reference wrong";
        e = e.patch(json::parse(fault.patch));
        if (fault.adjust)
            fault.adjust(e, ref);
    }
    return e;
}

inline json positionsOf(const Molecule& m) {
    json out = json::array();
    for (const Atom& a : m.atoms)
        out.push_back({a.x, a.y, a.z});
    return out;
}

// The last geometry, coordinate by coordinate: no reference holds the molecule turned.
inline void expectGeometry(const Molecule& m, const json& e) {
    const json got = positionsOf(m);
    const json& want = e["geometry"];
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        for (std::size_t c = 0; c < 3; ++c)
            EXPECT_NEAR(got[i][c].get<double>(), want[i][c].get<double>(), geometryTolerance)
                << "atom " << i << " coordinate " << c;
}

// Frequencies, intensities and displacements. A reference that leaves out the translations
// and rotations is matched with the reader's modes less those it marks so, and exactly those
// are missing; a reference that lists them as zeros has them where the reader marks them.
inline void expectModes(const Molecule& m, const json& e) {
    const json& freqs = e["frequencies"];
    std::vector<const VibrationMode*> modes;
    for (const VibrationMode& mode : m.modes)
        modes.push_back(&mode);
    if (freqs.size() != modes.size()) {
        std::vector<const VibrationMode*> vibrations;
        for (const VibrationMode* mode : modes)
            if (!mode->translationOrRotation)
                vibrations.push_back(mode);
        modes = vibrations;
    }
    ASSERT_EQ(modes.size(), freqs.size()) << m.modes.size() << " modes read in all";
    EXPECT_EQ(m.hasVibrations, freqs.empty() ? 0 : 1);
    for (std::size_t j = 0; j < modes.size(); ++j) {
        SCOPED_TRACE("mode " + std::to_string(j));
        const VibrationMode& mode = *modes[j];
        const double f = freqs[j].get<double>();
        EXPECT_NEAR(mode.frequency, std::fabs(f), frequencyTolerance);
        EXPECT_EQ(mode.imaginary, f < 0 ? 1 : 0);
        if (f == 0.0) {
            EXPECT_TRUE(mode.translationOrRotation);
        }
        if (e.contains("intensities")) {
            const double want = e["intensities"][j].get<double>();
            EXPECT_NEAR(mode.intensity, want,
                        std::min(intensityTolerance, 1e-3 * std::fabs(want) + 1e-12));
        }
        ASSERT_EQ(mode.displacements.size(), m.atoms.size());
        if (e.contains("displacements") && !mode.translationOrRotation) {
            const json& rows = e["displacements"][j];
            ASSERT_EQ(rows.size(), m.atoms.size());
            for (std::size_t i = 0; i < rows.size(); ++i) {
                EXPECT_NEAR(mode.displacements[i].x, rows[i][0].get<double>(),
                            displacementTolerance);
                EXPECT_NEAR(mode.displacements[i].y, rows[i][1].get<double>(),
                            displacementTolerance);
                EXPECT_NEAR(mode.displacements[i].z, rows[i][2].get<double>(),
                            displacementTolerance);
            }
        }
    }
}

inline void expectForcesNear(const std::vector<AtomForce>& got, const json& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        const double read[] = {got[i].x, got[i].y, got[i].z};
        for (std::size_t c = 0; c < 3; ++c) {
            const double value = want[i][c].get<double>();
            EXPECT_NEAR(read[c], value, gradientTolerance(value))
                << "atom " << i << " component " << c;
        }
    }
}

inline void expectOrbitals(const Molecule& m, const json& e) {
    const json& o = e["orbitals"];
    ASSERT_TRUE(m.orbitals);
    const auto& sets = m.orbitals->sets;
    if (o.contains("all")) {
        // Every set's energies and occupations in a row, alpha before beta, over the basis.
        std::vector<double> energies, occupations;
        for (const OrbitalSet& set : sets) {
            energies.insert(energies.end(), set.energies.begin(), set.energies.end());
            occupations.insert(occupations.end(), set.occupations.begin(), set.occupations.end());
            EXPECT_TRUE(set.hasCoefficients());
        }
        ASSERT_EQ(energies.size(), o["all"].size());
        ASSERT_EQ(occupations.size(), o["occupations"].size());
        for (std::size_t k = 0; k < energies.size(); ++k) {
            EXPECT_NEAR(energies[k], o["all"][k].get<double>(), orbitalTolerance)
                << "orbital " << k;
            EXPECT_EQ(occupations[k], o["occupations"][k].get<double>()) << "orbital " << k;
        }
        return;
    }
    if (o.contains("coefficients")) {
        for (const OrbitalSet& set : sets)
            EXPECT_TRUE(set.hasCoefficients());
    }
    if (!o.contains("energies")) {
        ASSERT_EQ(sets.size(), o["homos"].size());
        for (std::size_t s = 0; s < sets.size(); ++s)
            EXPECT_EQ(sets[s].homo, o["homos"][s].get<int>());
        return;
    }
    // Sets by spin; null for an orbital the file does not print, which stays unknown in its
    // place; the HOMO, and occupied orbitals exactly up to it.
    const json& want = o["energies"];
    const double tolerance = o.value("tolerance", orbitalTolerance);
    ASSERT_EQ(sets.size(), want.size());
    for (std::size_t s = 0; s < sets.size(); ++s) {
        SCOPED_TRACE("set " + std::to_string(s));
        const OrbitalSet& set = sets[s];
        EXPECT_EQ(set.spin, want.size() == 1 ? Spin::restricted
                            : s == 0         ? Spin::alpha
                                             : Spin::beta);
        ASSERT_EQ(set.energies.size(), want[s].size());
        for (std::size_t k = 0; k < set.energies.size(); ++k) {
            if (want[s][k].is_null())
                EXPECT_TRUE(std::isnan(set.energies[k])) << "orbital " << k;
            else
                EXPECT_NEAR(set.energies[k], want[s][k].get<double>(), tolerance)
                    << "orbital " << k;
        }
        EXPECT_EQ(set.homo, o["homos"][s].get<int>());
        ASSERT_EQ(set.occupations.size(), set.energies.size());
        for (std::size_t k = 0; k < set.occupations.size(); ++k)
            EXPECT_EQ(set.occupations[k] > 0.0, static_cast<int>(k) <= set.homo) << "orbital " << k;
    }
}

// The file read as its folder's tests read it: an output by the output reader (some print no
// geometry, yet their orbitals are read), any other file as the user opens it.
struct Read {
    std::unique_ptr<Molecule> molecule;
    bool ok = false;
};

inline Read readForComparison(const RealFile& file) {
    Read r;
    if (std::string(file.folder) == "orbitals") {
        OpenedFile opened = openMoleculeFile(pathOf(file));
        r.ok = opened.dispatch == 1;
        r.molecule = std::move(opened.molecule);
    } else {
        r.molecule = std::make_unique<Molecule>();
        r.ok = r.molecule->readOutputFile(pathOf(file)) == 0;
    }
    return r;
}

// The read against every quantity of the expectation, and the expectation's quantities
// against those the file's row names: a quantity the reference lost, or one it gained that
// nothing compares, fails as a wrong value would.
// A quantity listed with a leading "-" is one the reference holds that this program's reader
// does not read; the row says so, and it is left out.
inline void expectAgrees(const Molecule& m, json e, const RealFile& file) {
    std::vector<std::string> held;
    for (const auto& item : e.items())
        held.push_back(item.key());
    std::vector<std::string> listed;
    for (const std::string& word : wordsOf(file.quantities)) {
        const bool unread = word[0] == '-';
        listed.push_back(unread ? word.substr(1) : word);
        if (unread)
            e.erase(listed.back());
    }
    std::sort(held.begin(), held.end());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(held, listed) << "the quantities the reference holds are not those listed";

    if (e.contains("elements")) {
        ASSERT_EQ(m.atoms.size(), e["elements"].size());
        for (std::size_t i = 0; i < m.atoms.size(); ++i)
            EXPECT_EQ(m.atoms[i].atomicNumber, e["elements"][i].get<int>()) << "atom " << i;
    }
    if (e.contains("geometry"))
        expectGeometry(m, e);
    if (e.contains("frames")) {
        EXPECT_EQ(m.frameCount, e["frames"].get<int>());
        EXPECT_EQ(m.frames.size(), e["frames"].get<std::size_t>());
    }
    if (e.contains("energy")) {
        ASSERT_FALSE(m.frames.empty());
        EXPECT_NEAR(m.frames.back().energy, e["energy"].get<double>(), energyTolerance);
        EXPECT_EQ(m.frames.back().energyUnit, EnergyUnit::hartree);
    }
    if (e.contains("frameEnergies")) {
        ASSERT_EQ(m.frames.size(), e["frameEnergies"].size());
        for (std::size_t k = 0; k < m.frames.size(); ++k)
            EXPECT_NEAR(m.frames[k].energy, e["frameEnergies"][k].get<double>(), energyTolerance)
                << "frame " << k;
    }
    if (e.contains("lastScf")) {
        EXPECT_NEAR(m.lastEnergy, e["lastScf"].get<double>(), energyTolerance);
    }
    if (e.contains("frequencies"))
        expectModes(m, e);
    if (e.contains("charges")) {
        for (const auto& [kind, want] : e["charges"].items()) {
            SCOPED_TRACE(kind);
            const auto table = std::find_if(m.chargeTables.begin(), m.chargeTables.end(),
                                            [&](const ChargeTable& t) { return t.kind == kind; });
            ASSERT_NE(table, m.chargeTables.end());
            ASSERT_EQ(table->values.size(), want.size());
            for (std::size_t i = 0; i < want.size(); ++i)
                EXPECT_NEAR(table->values[i], want[i].get<double>(), chargeTolerance)
                    << "atom " << i;
        }
    }
    if (e.contains("atomCharges")) {
        // The atoms carry half the printed charge, the viewer's convention for its labels.
        const json& want = e["atomCharges"];
        ASSERT_EQ(m.atoms.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i)
            EXPECT_NEAR(2.0 * m.atoms[i].charge, want[i].get<double>(), 2.0 * chargeTolerance)
                << "atom " << i;
    }
    if (e.contains("orbitals"))
        expectOrbitals(m, e);
    if (e.contains("gradients")) {
        const json& g = e["gradients"];
        std::size_t withGradient = 0;
        for (const Frame& frame : m.frames)
            withGradient += frame.forces.empty() ? 0 : 1;
        EXPECT_EQ(withGradient, g["frames"].get<std::size_t>());
        if (g.contains("last")) {
            EXPECT_EQ(m.forcesAreGradients, 1);
            expectForcesNear(m.forces, g["last"]);
        }
        if (g.contains("each"))
            for (std::size_t k = 0; k < m.frames.size(); ++k) {
                SCOPED_TRACE("frame " + std::to_string(k));
                expectForcesNear(m.frames[k].forces, g["each"][k]);
            }
    }
    if (e.contains("forces")) {
        EXPECT_EQ(m.hasForces, e["forces"].empty() ? 0 : 1);
        expectForcesNear(m.forces, e["forces"]);
        for (std::size_t i = 0; i < m.forces.size() && i < m.atoms.size(); ++i)
            EXPECT_EQ(m.forces[i].atomicNumber, m.atoms[i].atomicNumber);
    }
    if (e.contains("charge")) {
        EXPECT_EQ(m.summary.charge, e["charge"].get<int>());
    }
    if (e.contains("multiplicity")) {
        EXPECT_EQ(m.summary.multiplicity, e["multiplicity"].get<int>());
    }
    if (e.contains("nbasis")) {
        ASSERT_TRUE(m.orbitals);
        EXPECT_EQ(m.orbitals->basis.functionCount, e["nbasis"].get<int>());
    }
    if (e.contains("orthonormality")) {
        ASSERT_TRUE(m.orbitals);
        EXPECT_LE(m.orbitals->orthonormalityDeviation, e["orthonormality"].get<double>());
    }
    if (e.contains("pointValues")) {
        ASSERT_TRUE(m.orbitals && !m.orbitals->sets.empty());
        const json& points = e["pointValues"]["points"];
        for (const auto& [key, values] : e["pointValues"]["values"].items()) {
            const int orbital = std::stoi(key);
            ASSERT_EQ(values.size(), points.size());
            for (std::size_t p = 0; p < points.size(); ++p) {
                const std::array<double, 3> at = points[p].get<std::array<double, 3>>();
                EXPECT_NEAR(orbitalValue(m.orbitals->basis, m.orbitals->sets[0], orbital, at),
                            values[p].get<double>(), pointValueTolerance)
                    << "orbital " << orbital << " point " << p;
            }
        }
    }
}

// Whatever a read that may be cut short shows is whole, as the whole file's read has it:
// every frame exactly (the last one's energy may be still to come), the atoms those of the
// last frame, a displacement row per atom for a mode that has them in the whole read and none
// for one that has none, a force and a charge per atom, orbitals with a level for each energy
// and coefficients over the whole basis. Two limits: files that are only read whole (orbital
// files) are held to their orbitals alone; and the older programs' reader (Gaussian, GAMESS,
// MOPAC, ORCA, Q-Chem, NWChem) and the XYZ reader keep the rows of a geometry read before the
// cut, so for them the last frame is held only to the whole read's atom count.
inline void expectOnlyWholeParts(const Molecule& m, const Molecule& whole, bool frames = true) {
    ASSERT_LE(m.frames.size(), whole.frames.size());
    const bool lastFrameWhole = whole.program == "Psi4" || whole.program == "xtb";
    for (std::size_t k = 0; frames && k < m.frames.size(); ++k) {
        SCOPED_TRACE("frame " + std::to_string(k));
        const auto& got = m.frames[k].positions;
        const auto& want = whole.frames[k].positions;
        if (k + 1 == m.frames.size() && !lastFrameWhole) {
            ASSERT_LE(got.size(), want.size());
            break;
        }
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            ASSERT_EQ(got[i].x, want[i].x) << "atom " << i;
            ASSERT_EQ(got[i].y, want[i].y) << "atom " << i;
            ASSERT_EQ(got[i].z, want[i].z) << "atom " << i;
        }
        if (k + 1 < m.frames.size() && !std::isnan(m.frames[k].energy)) {
            EXPECT_EQ(m.frames[k].energy, whole.frames[k].energy);
        }
    }
    if (frames && lastFrameWhole && !m.frames.empty()) {
        ASSERT_EQ(m.atoms.size(), m.frames.back().positions.size());
    }
    ASSERT_LE(m.modes.size(), whole.modes.size());
    for (std::size_t j = 0; j < m.modes.size(); ++j)
        EXPECT_EQ(m.modes[j].displacements.size(),
                  whole.modes[j].displacements.empty() ? 0 : m.atoms.size())
            << "mode " << j;
    EXPECT_TRUE(m.forces.empty() || m.forces.size() == m.atoms.size());
    for (const ChargeTable& table : m.chargeTables)
        EXPECT_EQ(table.values.size(), m.atoms.size());
    if (!m.orbitals)
        return;
    const Orbitals& o = *m.orbitals;
    if (!o.error.empty()) {
        EXPECT_TRUE(o.sets.empty()) << o.error;
    }
    for (const OrbitalSet& set : o.sets) {
        EXPECT_EQ(set.occupations.size(), set.energies.size());
        EXPECT_TRUE(set.symmetries.empty() || set.symmetries.size() == set.energies.size());
        if (set.hasCoefficients()) {
            EXPECT_EQ(set.coefficients.rows(), o.basis.functionCount);
            EXPECT_EQ(set.coefficients.cols(), set.orbitalCount());
            EXPECT_FALSE(set.coefficients.hasNaN());
        }
    }
}

// The file cut at `cuts` random bytes (fixed seed), each read as the user opens it (the same
// name, so the same reader): a defined outcome, whole parts only, and a refusal that names the
// file it refused.
inline void expectCutsAreWhole(const std::string& source, unsigned seed, int cuts) {
    SCOPED_TRACE(source);
    const std::string text = textOf(source);
    const OpenedFile whole = openMoleculeFile(source);
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> at(0, text.size());
    for (int c = 0; c < cuts; ++c) {
        const std::size_t cut = at(random);
        SCOPED_TRACE("cut at byte " + std::to_string(cut));
        const TempFile file(std::filesystem::path(source).filename().string(), text.substr(0, cut));
        const OpenedFile opened = openMoleculeFile(file.path());
        if (opened.dispatch != 1) {
            EXPECT_NE(opened.error.find(file.path()), std::string::npos) << opened.error;
            EXPECT_TRUE(opened.molecule->atoms.empty());
        }
        if (opened.molecule->orbitals && !opened.molecule->orbitals->error.empty()) {
            EXPECT_NE(opened.molecule->orbitals->error.find(file.path() + ":"), std::string::npos)
                << opened.molecule->orbitals->error;
        }
        expectOnlyWholeParts(*opened.molecule, *whole.molecule,
                             formatOfName(source) != FileFormat::orbitals);
        if (testing::Test::HasFailure())
            return;
    }
}

inline void append(const std::string& path, std::string_view bytes) {
    std::FILE* out = std::fopen(path.c_str(), "ab");
    ASSERT_NE(out, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
}

inline bool sameNumber(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

// Grows a copy of `source` in chunks cut at random bytes, polling after each: at every poll
// only whole parts are shown (and `eachPoll`, given the document and the bytes written so far,
// holds), and after the last chunk the document is what a whole read gives.
inline void
followInChunks(const std::string& source, unsigned seed, std::size_t meanChunk,
               const std::function<void(const Molecule&, std::size_t written)>& eachPoll = {}) {
    SCOPED_TRACE(source);
    const std::string text = textOf(source);
    const OpenedFile opened = openMoleculeFile(source);
    ASSERT_EQ(opened.dispatch, 1) << opened.error;
    const Molecule& whole = *opened.molecule;
    ASSERT_FALSE(whole.frames.empty());
    const TempFile growing("growing" + std::filesystem::path(source).extension().string(), "");
    FollowedFile followed(growing.path());
    Molecule m;
    followed.poll(m, SIZE_MAX);
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> chunk(1, 2 * meanChunk);
    std::size_t written = 0;
    while (written < text.size()) {
        const std::size_t cut = std::min(text.size(), written + chunk(random));
        append(growing.path(), std::string_view(text).substr(written, cut - written));
        written = cut;
        SCOPED_TRACE("at byte " + std::to_string(cut));
        ASSERT_NE(followed.poll(m, SIZE_MAX), FollowedFile::Change::failed) << followed.error();
        expectOnlyWholeParts(m, whole);
        if (eachPoll)
            eachPoll(m, written);
        if (testing::Test::HasFailure())
            return;
    }
    ASSERT_EQ(m.frames.size(), whole.frames.size());
    for (std::size_t k = 0; k < m.frames.size(); ++k) {
        SCOPED_TRACE("frame " + std::to_string(k));
        EXPECT_TRUE(sameNumber(m.frames[k].energy, whole.frames[k].energy));
        EXPECT_EQ(m.frames[k].convergence.size(), whole.frames[k].convergence.size());
        EXPECT_EQ(m.frames[k].forces.size(), whole.frames[k].forces.size());
    }
    EXPECT_EQ(m.modes.size(), whole.modes.size());
    EXPECT_EQ(m.chargeTables.size(), whole.chargeTables.size());
    EXPECT_EQ(m.atoms.size(), whole.atoms.size());
    ASSERT_EQ(static_cast<bool>(m.orbitals), static_cast<bool>(whole.orbitals));
    if (m.orbitals) {
        ASSERT_EQ(m.orbitals->sets.size(), whole.orbitals->sets.size());
        for (std::size_t s = 0; s < m.orbitals->sets.size(); ++s) {
            const OrbitalSet& got = m.orbitals->sets[s];
            const OrbitalSet& want = whole.orbitals->sets[s];
            ASSERT_EQ(got.energies.size(), want.energies.size());
            for (std::size_t k = 0; k < got.energies.size(); ++k)
                EXPECT_TRUE(sameNumber(got.energies[k], want.energies[k])) << "orbital " << k;
            EXPECT_EQ(got.occupations, want.occupations);
            EXPECT_EQ(got.homo, want.homo);
        }
    }
}

} // namespace realref
