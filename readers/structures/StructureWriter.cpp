// The exchange formats written from the document: a structure per record of a list, or per
// frame, each with its atoms, bonds (SD and PDB), charges (SD) and cell (PDB and CIF).
#include "readers/structures/StructureWriter.h"

#include <Eigen/Dense>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "model/AtomicFile.h"
#include "model/Molecule.h"

namespace {

// `atoms` is a copy, so a frame can replace the positions. `bonds` and `data` point into the
// molecule, so a Structure must not outlive the Molecule it was made from.
struct Structure {
    std::vector<Atom> atoms;
    const std::vector<Bond>* bonds = nullptr;
    std::string title;
    const std::vector<std::pair<std::string, std::string>>* data = nullptr;
};

std::vector<Structure> structuresOf(const Molecule& m, WrittenStructures which) {
    std::vector<Structure> out;
    const auto shown = [&m]() { return Structure{m.atoms, &m.bonds, m.title, &m.dataItems}; };
    // The choice is made in this order: only the shown structure when asked; otherwise every
    // record; otherwise every frame when there is more than one; otherwise the shown structure.
    if (which == WrittenStructures::shown) {
        out.push_back(shown());
    } else if (!m.records.empty()) {
        for (const StructureRecord& r : m.records)
            out.push_back({r.atoms, &r.bonds, r.title, &r.data});
    } else if (m.frames.size() > 1) {
        // Each frame keeps the shown atoms' elements and charges and the shown bonds, and takes
        // only its own positions.
        for (const Frame& f : m.frames) {
            Structure s = shown();
            // Atoms beyond the frame's position count keep their shown coordinates.
            for (std::size_t i = 0; i < s.atoms.size() && i < f.positions.size(); ++i) {
                s.atoms[i].x = f.positions[i].x;
                s.atoms[i].y = f.positions[i].y;
                s.atoms[i].z = f.positions[i].z;
            }
            out.push_back(std::move(s));
        }
    } else {
        out.push_back(shown());
    }
    return out;
}

template <typename... Args> void appendf(std::string& out, const char* format, Args... args) {
    char buffer[160];
    // `snprintf` returns the length it needed. Only what fit, at most 159 characters, is appended.
    const int n = std::snprintf(buffer, sizeof buffer, format, args...);
    if (n > 0)
        out.append(buffer, static_cast<std::size_t>(std::min<int>(n, sizeof buffer - 1)));
}

// The shortest text that reads back to the same double.
void appendNumber(std::string& out, double value) {
    char buffer[32];
    // `to_chars` without a precision gives the shortest text that reads back to the same value,
    // and 32 characters hold any double.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// The bond order its radius encodes: a tenth of the order, aromatic at 0.15 (MDL type 4).
int bondOrder(const Bond& b) {
    // The tolerance catches 0.15 held with rounding error.
    if (std::fabs(b.radius - 0.15) < 0.01)
        return 4;
    // For example, radius 0.2 gives 2 and 0.3 gives 3. A radius of 0.5 would give 5, which lies
    // outside 1–3, so it is written as 1.
    const long order = std::lround(b.radius * 10.0);
    return order >= 1 && order <= 3 ? static_cast<int>(order) : 1;
}

// The formal charge an atom carries: the document holds half a printed charge; only whole
// charges are formal ones (a partial charge from an output file is none).
int formalCharge(const Atom& a) {
    // For example, a stored 0.5 gives +1 and a stored -1.0 gives -2. A stored partial charge of
    // -0.03265 gives -0.0653, which is not whole, so it gives 0.
    const double charge = 2.0 * a.charge;
    const double whole = std::round(charge);
    return std::fabs(charge - whole) < 1e-9 ? static_cast<int>(whole) : 0;
}

std::string singleLine(std::string s) {
    for (char& c : s)
        if (c == '\n' || c == '\r')
            c = ' ';
    return s;
}

std::string xyzText(const std::vector<Structure>& structures) {
    std::string out;
    for (const Structure& s : structures) {
        // Each structure is written as its atom count, a title line and one line per atom.
        // `singleLine` keeps a title with line breaks from shifting that layout.
        out += std::to_string(s.atoms.size()) + '\n' + singleLine(s.title) + '\n';
        for (const Atom& a : s.atoms) {
            out += elementSymbolText(a.atomicNumber);
            for (const double v : {a.x, a.y, a.z}) {
                out += ' ';
                appendNumber(out, v);
            }
            out += '\n';
        }
    }
    return out;
}

void appendSdData(std::string& out, const Structure& s) {
    if (s.data)
        for (const auto& [name, value] : *s.data)
            out += "> <" + name + ">\n" + value + "\n\n";
    // "$$$$" closes every record, including one without data items.
    out += "$$$$\n";
}

void appendV2000(std::string& out, const Structure& s) {
    const std::vector<Bond>& bonds = *s.bonds;
    // The counts fields are three characters wide, so `sdText` uses this block only up to 999
    // atoms and 999 bonds.
    appendf(out, "%3zu%3zu  0  0  0  0  0  0  0  0999 V2000\n", s.atoms.size(), bonds.size());
    // Charges are collected with 1-based atom numbers for the "M  CHG" lines written after the
    // bond block.
    std::vector<std::pair<std::size_t, int>> charges;
    for (std::size_t i = 0; i < s.atoms.size(); ++i) {
        const Atom& a = s.atoms[i];
        appendf(out, "%10.4f%10.4f%10.4f %-3s 0  0  0  0  0  0  0  0  0  0  0  0\n", a.x, a.y, a.z,
                elementSymbolText(a.atomicNumber).c_str());
        if (const int q = formalCharge(a))
            charges.emplace_back(i + 1, q);
    }
    for (const Bond& b : bonds)
        appendf(out, "%3d%3d%3d  0  0  0  0\n", b.atomA, b.atomB, bondOrder(b));
    // Each line holds at most eight charges. For example, ten charged atoms give one line of 8 and
    // one of 2.
    for (std::size_t k = 0; k < charges.size(); k += 8) {
        const std::size_t n = std::min<std::size_t>(8, charges.size() - k);
        appendf(out, "M  CHG%3zu", n);
        for (std::size_t j = k; j < k + n; ++j)
            appendf(out, " %3zu %3d", charges[j].first, charges[j].second);
        out += '\n';
    }
    out += "M  END\n";
}

void appendV3000(std::string& out, const Structure& s) {
    const std::vector<Bond>& bonds = *s.bonds;
    // The classic counts line carries zeros; the real counts go on the "M  V30 COUNTS" line.
    out += "  0  0  0     0  0            999 V3000\nM  V30 BEGIN CTAB\n";
    appendf(out, "M  V30 COUNTS %zu %zu 0 0 0\nM  V30 BEGIN ATOM\n", s.atoms.size(), bonds.size());
    for (std::size_t i = 0; i < s.atoms.size(); ++i) {
        const Atom& a = s.atoms[i];
        appendf(out, "M  V30 %zu %s %.4f %.4f %.4f 0", i + 1,
                elementSymbolText(a.atomicNumber).c_str(), a.x, a.y, a.z);
        if (const int q = formalCharge(a))
            appendf(out, " CHG=%d", q);
        out += '\n';
    }
    out += "M  V30 END ATOM\nM  V30 BEGIN BOND\n";
    for (std::size_t k = 0; k < bonds.size(); ++k)
        appendf(out, "M  V30 %zu %d %d %d\n", k + 1, bondOrder(bonds[k]), bonds[k].atomA,
                bonds[k].atomB);
    out += "M  V30 END BOND\nM  V30 END CTAB\nM  END\n";
}

std::string sdText(const std::vector<Structure>& structures) {
    std::string out;
    for (const Structure& s : structures) {
        // The three header lines are the title, a program line and an empty comment line.
        out += singleLine(s.title) + "\n  Quilleron         3D\n\n";
        // V3000 is used as soon as either count passes 999.
        if (s.atoms.size() > 999 || s.bonds->size() > 999)
            appendV3000(out, s);
        else
            appendV2000(out, s);
        appendSdData(out, s);
    }
    return out;
}

struct CellParameters {
    double a, b, c, alpha, beta, gamma;
};

// Alpha is the angle between b and c, beta between a and c, and gamma between a and b. The cosine
// is clamped so that rounding beyond ±1 cannot make `acos` fail.
CellParameters parametersOf(const std::vector<std::array<double, 3>>& v) {
    const auto length = [](const std::array<double, 3>& p) {
        return std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    };
    const auto angle = [&length](const std::array<double, 3>& p, const std::array<double, 3>& q) {
        const double cosine = (p[0] * q[0] + p[1] * q[1] + p[2] * q[2]) / (length(p) * length(q));
        return std::acos(std::max(-1.0, std::min(1.0, cosine))) * 180.0 / 3.14159265358979323846;
    };
    return {length(v[0]),      length(v[1]),      length(v[2]),
            angle(v[1], v[2]), angle(v[0], v[2]), angle(v[0], v[1])};
}

// PDB atom names: the element (a one-letter one in column 14, a two-letter one from column
// 13) and a number, so that no two neighbours share a name: readers take atoms of one name
// in a row for the places of one atom.
std::string pdbAtomName(int atomicNumber, std::size_t index) {
    const std::string symbol = elementSymbolText(atomicNumber);
    char name[8];
    // For example, the 7th atom, a carbon, gets " C7 ", and the 123rd atom, an iron, gets "Fe23".
    // Numbers repeat every 100 atoms, so only atoms close together are sure to differ.
    if (symbol.size() == 1)
        std::snprintf(name, sizeof name, " %s%-2zu", symbol.c_str(), (index + 1) % 100);
    else
        std::snprintf(name, sizeof name, "%s%-2zu", symbol.c_str(), (index + 1) % 100);
    return name;
}

std::string pdbText(const Molecule& m, const std::vector<Structure>& structures,
                    std::string& error) {
    std::string out;
    // A CRYST1 record is written only for a three-vector cell, always with space group P 1.
    if (m.latticeVectors.size() == 3) {
        const CellParameters p = parametersOf(m.latticeVectors);
        appendf(out, "CRYST1%9.3f%9.3f%9.3f%7.2f%7.2f%7.2f P 1           1\n", p.a, p.b, p.c,
                p.alpha, p.beta, p.gamma);
    }
    const bool models = structures.size() > 1;
    for (std::size_t k = 0; k < structures.size(); ++k) {
        const Structure& s = structures[k];
        // The serial field is five columns wide.
        if (s.atoms.size() > 99999) {
            error = "a PDB file holds at most 99999 atoms";
            return {};
        }
        // MODEL and ENDMDL lines are written only when there is more than one structure.
        if (models)
            appendf(out, "MODEL     %4zu\n", k + 1);
        // Every atom is a HETATM of one residue: the document keeps no residues.
        for (std::size_t i = 0; i < s.atoms.size(); ++i) {
            const Atom& a = s.atoms[i];
            // The element column is written in upper case.
            std::string symbol = elementSymbolText(a.atomicNumber);
            for (char& c : symbol)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            appendf(out, "HETATM%5zu %4s UNL A   1    %8.3f%8.3f%8.3f  1.00  0.00          %2s\n",
                    i + 1, pdbAtomName(a.atomicNumber, i).c_str(), a.x, a.y, a.z, symbol.c_str());
        }
        if (models)
            out += "ENDMDL\n";
    }
    // CONECT: each atom's partners, four to a line, every bond listed from both ends (the
    // first structure's bonds: the models of one file share them).
    const Structure& first = structures.front();
    // The lists are indexed by 1-based atom number, so index 0 stays empty.
    std::vector<std::vector<int>> partners(first.atoms.size() + 1);
    for (const Bond& b : *first.bonds) {
        // Bonds that name atoms outside the first structure are skipped.
        if (b.atomA < 1 || b.atomB < 1 || static_cast<std::size_t>(b.atomA) >= partners.size() ||
            static_cast<std::size_t>(b.atomB) >= partners.size())
            continue;
        partners[static_cast<std::size_t>(b.atomA)].push_back(b.atomB);
        partners[static_cast<std::size_t>(b.atomB)].push_back(b.atomA);
    }
    // For example, an atom with six partners gets two CONECT lines, one of four partners and one
    // of two.
    for (std::size_t i = 1; i < partners.size(); ++i)
        for (std::size_t j = 0; j < partners[i].size(); j += 4) {
            appendf(out, "CONECT%5zu", i);
            for (std::size_t q = j; q < std::min(j + 4, partners[i].size()); ++q)
                appendf(out, "%5d", partners[i][q]);
            out += '\n';
        }
    out += "END\n";
    return out;
}

std::string cifText(const Molecule& m, const std::vector<Structure>& structures,
                    std::string& error) {
    if (m.latticeVectors.size() != 3) {
        error = "the structure has no cell to write a CIF of";
        return {};
    }
    // The lattice vectors become the matrix's columns, so its inverse maps Cartesian coordinates
    // to fractional ones. For example, in a 5 Å cube, (2.5, 0, 0) maps to (0.5, 0, 0).
    Eigen::Matrix3d cell;
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 3; ++i)
            cell(i, k) = m.latticeVectors[static_cast<std::size_t>(k)][static_cast<std::size_t>(i)];
    const Eigen::Matrix3d toFractional = cell.inverse();
    const CellParameters p = parametersOf(m.latticeVectors);
    std::string out;
    for (std::size_t k = 0; k < structures.size(); ++k) {
        const Structure& s = structures[k];
        // Each structure gets its own data block, and every block repeats the one cell of the
        // molecule.
        appendf(out, "data_structure_%zu\n", k + 1);
        appendf(out, "_cell_length_a %.6f\n_cell_length_b %.6f\n_cell_length_c %.6f\n", p.a, p.b,
                p.c);
        appendf(out, "_cell_angle_alpha %.6f\n_cell_angle_beta %.6f\n_cell_angle_gamma %.6f\n",
                p.alpha, p.beta, p.gamma);
        out += "_symmetry_space_group_name_H-M 'P 1'\nloop_\n_symmetry_equiv_pos_as_xyz\nx,y,z\n"
               "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n"
               "_atom_site_fract_y\n_atom_site_fract_z\n";
        for (std::size_t i = 0; i < s.atoms.size(); ++i) {
            const Atom& a = s.atoms[i];
            const Eigen::Vector3d f = toFractional * Eigen::Vector3d(a.x, a.y, a.z);
            const std::string symbol = elementSymbolText(a.atomicNumber);
            // Each label is the symbol followed by the 1-based index, such as "C3".
            appendf(out, "%s%zu %s %.8f %.8f %.8f\n", symbol.c_str(), i + 1, symbol.c_str(), f.x(),
                    f.y(), f.z());
        }
    }
    return out;
}

enum class Format { none, xyz, sd, pdb, cif };

// The dot must come after the last slash, so "dir.v2/file" has no ending. The ending is
// lowercased, so "out.PDB" is written as PDB, and a "mol" ending is written as SD.
Format formatOf(const std::string& path) {
    const std::size_t dot = path.find_last_of('.');
    const std::size_t slash = path.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return Format::none;
    std::string ending = path.substr(dot + 1);
    for (char& c : ending)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ending == "xyz")
        return Format::xyz;
    if (ending == "sdf" || ending == "sd" || ending == "mol")
        return Format::sd;
    if (ending == "pdb" || ending == "ent")
        return Format::pdb;
    if (ending == "cif")
        return Format::cif;
    return Format::none;
}

} // namespace

bool hasStructureWriterFor(const std::string& path) {
    return formatOf(path) != Format::none;
}

// Returns an empty string on success and one line of text otherwise.
std::string writeStructureFile(const Molecule& molecule, const std::string& path,
                               WrittenStructures which) {
    const Format format = formatOf(path);
    if (format == Format::none)
        return "Could not write '" + path +
               "': its ending names no format Quilleron writes (xyz, sdf, pdb, cif).";
    const std::vector<Structure> structures = structuresOf(molecule, which);
    std::string error;
    std::string text;
    switch (format) {
    case Format::xyz:
        text = xyzText(structures);
        break;
    case Format::sd:
        text = sdText(structures);
        break;
    case Format::pdb:
        text = pdbText(molecule, structures, error);
        break;
    case Format::cif:
        text = cifText(molecule, structures, error);
        break;
    case Format::none:
        break;
    }
    // A writer that set `error` returns early, so no file is written.
    if (!error.empty())
        return "Could not write '" + path + "': " + error + ".";
    std::string failure;
    // The failure text is returned exactly as `writeFileAtomically` gave it.
    if (!writeFileAtomically(path, text, &failure))
        return failure;
    return {};
}
