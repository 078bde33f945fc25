// CIF files through gemmi. A macromolecular one (mmCIF: atom_site with Cartesian coordinates)
// reads like a PDB file; a small-molecule one (COD, CSD) gives the filled unit cell: every
// symmetry copy of the listed sites, an atom on a special position once, in the cell's
// standard orientation (a along x, b in the xy plane), of a disorder only its first part.
#include <algorithm>
#include <cmath>
#include <exception>

#include "readers/structures/Gemmi.h"

#include <gemmi/cif.hpp>
#include <gemmi/mmcif.hpp>
#include <gemmi/smcif.hpp>

#include "readers/structures/StructureReaders.h"

namespace {

// Into [0, 1), a coordinate a rounding step below a whole number taken as that number, so
// that an atom on a cell face is drawn once, on the face at 0.
double wrapped(double f) {
    double w = f - std::floor(f);
    if (w > 1.0 - 1e-6)
        w = 0.0;
    return w;
}

void takeSmallStructure(Molecule& molecule, gemmi::SmallStructure& small) {
    // Of each disorder, the sites of no group and of the lowest numbered group.
    int firstGroup = 0;
    for (const auto& site : small.sites)
        if (site.disorder_group > 0 && (firstGroup == 0 || site.disorder_group < firstGroup))
            firstGroup = site.disorder_group;
    small.sites.erase(std::remove_if(small.sites.begin(), small.sites.end(),
                                     [firstGroup](const auto& site) {
                                         return site.disorder_group > 0 &&
                                                site.disorder_group != firstGroup;
                                     }),
                      small.sites.end());
    const gemmi::UnitCell& cell = small.cell;
    const std::vector<std::array<double, 3>> vectors =
        cellVectors(cell.a, cell.b, cell.c, cell.alpha, cell.beta, cell.gamma);
    StructureRecord record;
    record.title = small.name;
    for (const auto& site : small.get_all_unit_cell_sites()) {
        const double f[3] = {wrapped(site.fract.x), wrapped(site.fract.y), wrapped(site.fract.z)};
        Atom atom;
        atom.atomicNumber = site.element.atomic_number();
        atom.x = f[0] * vectors[0][0] + f[1] * vectors[1][0] + f[2] * vectors[2][0];
        atom.y = f[1] * vectors[1][1] + f[2] * vectors[2][1];
        atom.z = f[2] * vectors[2][2];
        record.atoms.push_back(atom);
    }
    std::vector<StructureRecord> records;
    records.push_back(std::move(record));
    molecule.takeRecords(std::move(records));
    molecule.latticeVectors = vectors;
    molecule.spaceGroup = small.spacegroup_hm;
    if (molecule.spaceGroup.empty())
        if (const gemmi::SpaceGroup* group = small.find_spacegroup())
            molecule.spaceGroup = group->hm;
}

} // namespace

int readCifFile(Molecule& molecule, const std::string& path, std::string& message) {
    try {
        gemmi::cif::Document document = gemmi::cif::read_file(path);
        if (document.blocks.empty()) {
            message = structureReadError(path, 0, "no data block in it");
            return -1;
        }
        gemmi::cif::Block& block = document.blocks.front();
        if (block.find_values("_atom_site.Cartn_x").length() > 0) {
            const gemmi::Structure structure = gemmi::make_structure(std::move(document));
            takeStructure(molecule, structure, {});
            if (!molecule.hasGeometry) {
                message = structureReadError(
                    path, 0,
                    "its atom_site table lacks one of the columns id, type_symbol, "
                    "label_alt_id, label_asym_id, Cartn_x, Cartn_y, Cartn_z, occupancy, "
                    "B_iso_or_equiv, auth_seq_id");
                return -1;
            }
        } else {
            gemmi::SmallStructure small = gemmi::make_small_structure_from_block(block);
            if (small.cell.a <= 0 || small.cell.b <= 0 || small.cell.c <= 0 ||
                !small.cell.is_crystal()) {
                message = structureReadError(path, 0, "no unit cell in it");
                return -1;
            }
            takeSmallStructure(molecule, small);
        }
    } catch (const std::exception& e) {
        message = structureReadError(path, 0, e.what());
        return -1;
    }
    if (!molecule.hasGeometry) {
        message = structureReadError(path, 0, "no atom sites in it");
        return -1;
    }
    return 0;
}
