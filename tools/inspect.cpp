// quilleron-inspect: reads molecule files the way the viewer does and prints what it found,
// one JSON object per file and line, for scripts and regression tests.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "model/Molecule.h"
#include "readers/FormatDispatch.h"
#include "semiempirical/Mindo3Calculator.h"

namespace {

const char* const usage =
    R"(Usage: quilleron-inspect [--mindo3] [--gradient] [FILE...]

Reads each FILE through the viewer's format dispatch (by the ending of its name: xyz; mol
(an MDL V2000 molfile, or else Alchemy MOL), mdl, alc; out, log, gms, mop, g92, g94, g98,
g03, gal, gam, gamout, moo for Gaussian, GAMESS and MOPAC output), perceives bonds as the
viewer does when the file gives none, and writes one JSON object per file on one line (JSON
Lines) to standard output:
  {"file", "dispatch" (1 when a reader took the file and succeeded, else 0), "frameCount",
   "hasGeometry", "bondsFromFile", "atoms": [{"atomicNumber","x","y","z","charge"}],
   "bonds": [{"atomA","atomB","radius"}], "lastEnergy", "convergenceFlags",
   "scanPoints": [{"value","energy"}], "graphRows", "hasVibrations",
   "modes": [{"imaginary","frequency","intensity","displacements"}], "hasForces",
   "forces": [{"atomicNumber","x","y","z"}]}
Options:
  -h, --help  show this text and end.
  --mindo3    also run a MINDO/3 calculation on the geometry and add
              "mindo3": {"heatOfFormation" (kcal/mol), "iterations", "converged",
              "energyChange" (eV)}, or "mindo3": {"error": "..."} when MINDO/3 refuses the
              molecule (an element or pair without parameters, coincident atoms, coordinates
              that are not finite).
  --gradient  add "gradient": [[gx,gy,gz], ...], the analytic MINDO/3 gradient of the heat
              of formation in kcal/mol/A, one row per atom (or {"error": "..."} as above).
The MINDO/3 options write no "debug" file.
Numbers read back to the same double. A file that cannot be read, or whose ending no reader
takes, still gets its line (dispatch 0) and a message on standard error.
Exit status: 1 when any file failed, else 0.
)";

nlohmann::ordered_json describe(const std::string& file, const Molecule& m, int dispatch) {
    using json = nlohmann::ordered_json;
    json atoms = json::array();
    for (const Atom& a : m.atoms)
        atoms.push_back({{"atomicNumber", a.atomicNumber},
                         {"x", a.x},
                         {"y", a.y},
                         {"z", a.z},
                         {"charge", a.charge}});
    json bonds = json::array();
    for (const Bond& b : m.bonds)
        bonds.push_back({{"atomA", b.atomA}, {"atomB", b.atomB}, {"radius", b.radius}});
    json scanPoints = json::array();
    for (int i = 0; i < m.scanPointCount; ++i) {
        const ScanPoint& p = m.scanPoints[static_cast<std::size_t>(i)];
        scanPoints.push_back({{"value", p.value}, {"energy", p.energy}});
    }
    json graphRows = json::array();
    for (int i = 0; i < m.graphRowCount; ++i) {
        const auto& row = m.graphRows[static_cast<std::size_t>(i)];
        graphRows.push_back(json(std::vector<double>(row.begin(), row.begin() + 17)));
    }
    json modes = json::array();
    for (const VibrationMode& mode : m.modes) {
        json displacements = json::array();
        for (const Atom& d : mode.displacements)
            displacements.push_back({d.x, d.y, d.z});
        modes.push_back({{"imaginary", mode.imaginary},
                         {"frequency", mode.frequency},
                         {"intensity", mode.intensity},
                         {"displacements", displacements}});
    }
    json forces = json::array();
    for (const AtomForce& f : m.forces)
        forces.push_back({{"atomicNumber", f.atomicNumber}, {"x", f.x}, {"y", f.y}, {"z", f.z}});

    return json{{"file", file},
                {"dispatch", dispatch},
                {"frameCount", m.frameCount},
                {"hasGeometry", m.hasGeometry},
                {"bondsFromFile", m.bondsFromFile},
                {"atoms", atoms},
                {"bonds", bonds},
                {"lastEnergy", m.lastEnergy},
                {"convergenceFlags", m.convergenceFlags},
                {"scanPoints", scanPoints},
                {"graphRows", graphRows},
                {"hasVibrations", m.hasVibrations},
                {"modes", modes},
                {"hasForces", m.hasForces},
                {"forces", forces}};
}

// Adds the MINDO/3 results that the options ask for; the engine works on its own copies.
void addMindo3(nlohmann::ordered_json& out, const Molecule& m, bool heat, bool gradient) {
    using json = nlohmann::ordered_json;
    std::vector<Atom> atoms = m.atoms;
    Mindo3Calculator calculator(atoms);
    calculator.debugFileName.clear();
    const std::string error = calculator.Mindo3Error();
    if (!error.empty()) {
        if (heat)
            out["mindo3"] = json{{"error", error}};
        if (gradient)
            out["gradient"] = json{{"error", error}};
        return;
    }
    const double heatOfFormation = calculator.HeatOfFormation();
    if (heat)
        out["mindo3"] = json{{"heatOfFormation", heatOfFormation},
                             {"iterations", calculator.iteration},
                             {"converged", calculator.converged},
                             {"energyChange", calculator.energyChange}};
    if (gradient) {
        Eigen::MatrixXd g;
        calculator.Gradient(g);
        json rows = json::array();
        for (Eigen::Index a = 0; a < g.rows(); ++a)
            rows.push_back({g(a, 0), g(a, 1), g(a, 2)});
        out["gradient"] = rows;
    }
}

} // namespace

int main(int argc, char** argv) {
    int status = 0;
    bool mindo3 = false, gradient = false;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--mindo3") == 0)
            mindo3 = true;
        else if (std::strcmp(argv[i], "--gradient") == 0)
            gradient = true;
        else
            files.emplace_back(argv[i]);
    }
    for (const std::string& file : files) {
        auto molecule = std::make_unique<Molecule>();
        int bondsOff = 0;
        std::string message;
        const int dispatch = readMoleculeFile(*molecule, file, bondsOff, &message);
        if (molecule->bondsFromFile == 0)
            molecule->perceiveBonds();
        if (dispatch == 0) {
            if (!message.empty())
                std::fprintf(stderr, "quilleron-inspect: %s\n", message.c_str());
            else
                std::fprintf(stderr,
                             "quilleron-inspect: %s: could not be read (unreadable file, "
                             "unknown ending or no geometry)\n",
                             file.c_str());
            status = 1;
        }
        nlohmann::ordered_json line = describe(file, *molecule, dispatch);
        if (mindo3 || gradient)
            addMindo3(line, *molecule, mindo3, gradient);
        std::cout << line.dump() << '\n';
    }
    return status;
}
