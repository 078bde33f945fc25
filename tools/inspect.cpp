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

namespace {

const char* const usage =
    R"(Usage: quilleron-inspect [FILE...]

Reads each FILE through the viewer's format dispatch (by the ending of its name: xyz, mol,
out, gms, log, mop), perceives bonds as the viewer does when the file gives none, and writes
one JSON object per file on one line (JSON Lines) to standard output:
  {"file", "dispatch" (1 when a reader took the file and succeeded, else 0), "frameCount",
   "hasGeometry", "bondsFromFile", "atoms": [{"atomicNumber","x","y","z","charge"}],
   "bonds": [{"atomA","atomB","radius"}], "lastEnergy", "convergenceFlags",
   "scanPoints": [{"value","energy"}], "graphRows", "hasVibrations",
   "modes": [{"imaginary","frequency","intensity","displacements"}], "hasForces",
   "forces": [{"atomicNumber","x","y","z"}]}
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

} // namespace

int main(int argc, char** argv) {
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usage, stdout);
            return 0;
        }
    }
    for (int i = 1; i < argc; ++i) {
        const std::string file = argv[i];
        auto molecule = std::make_unique<Molecule>();
        int bondsOff = 0;
        const int dispatch = readMoleculeFile(*molecule, file, bondsOff);
        if (molecule->bondsFromFile == 0)
            molecule->perceiveBonds();
        if (dispatch == 0) {
            std::fprintf(stderr,
                         "quilleron-inspect: %s: could not be read (unreadable file, "
                         "unknown ending or no geometry)\n",
                         file.c_str());
            status = 1;
        }
        std::cout << describe(file, *molecule, dispatch).dump() << '\n';
    }
    return status;
}
