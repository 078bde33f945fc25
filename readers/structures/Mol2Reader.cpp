// Tripos mol2 files: every molecule of the file, its atoms with their partial charges and its
// bonds with their types.
#include "readers/TextFields.h"
#include "readers/structures/NumberedLines.h"
#include "readers/structures/StructureReaders.h"

namespace {

// The bond radius encodes the order as everywhere in the document: a tenth of the order,
// aromatic between single and double; amide, dummy and unknown bonds draw as single bonds.
double radiusOfMol2Bond(std::string_view type) {
    // The comparison is exact and case-sensitive, so "AR", "am", "du" and any type other than
    // these three fall to the single-bond radius 0.1.
    if (type == "2")
        return 0.2;
    if (type == "3")
        return 0.3;
    if (type == "ar")
        return 0.15;
    return 0.1;
}

// Leading blanks are allowed. The atom and bond loops use this to stop when the next section
// begins early, so that a short section is reported rather than read as data.
bool isSection(std::string_view line) {
    return text::trimLeft(line).substr(0, 9) == "@<TRIPOS>";
}

} // namespace

// Records are collected and checked in full before `takeRecords` runs, so a failed read leaves
// `molecule` untouched. When the file cannot be opened, the function returns -1 and sets no
// message.
int readMol2File(Molecule& molecule, const std::string& path, std::string& message) {
    NumberedLines lines(path);
    if (!lines.isOpen())
        return -1;
    std::vector<StructureRecord> records;
    // These hold the counts of the latest MOLECULE section. The ATOM and BOND sections that follow
    // read exactly that many lines into `records.back()`.
    int atomCount = 0, bondCount = 0;
    std::vector<int> bondsAnnounced; // per molecule: a file cut before its bonds is no molecule
    const auto fail = [&](std::string_view why) {
        message = structureReadError(path, lines.number(), why);
        return -1;
    };
    while (lines.next()) {
        // Only the first word is compared. Lines of other sections, such as SUBSTRUCTURE, match
        // none of the three headers and are skipped by the loop.
        const std::string_view section = text::Fields(lines.line())[0];
        if (section == "@<TRIPOS>MOLECULE") {
            //   @<TRIPOS>MOLECULE
            //   benzene                  <- name
            //    12 12 1 0 0             <- atoms, bonds, substructures ...
            StructureRecord record;
            if (lines.next())
                record.title = std::string(text::trimLeft(lines.line()));
            if (!lines.next())
                return fail("the molecule has no counts line");
            const text::Fields counts(lines.line());
            const auto atoms = text::parseInt(counts[0]);
            if (!atoms || *atoms < 0)
                return fail("expected the atom count");
            atomCount = *atoms;
            // A missing or unreadable bond count counts as zero, so such a molecule needs no BOND
            // section.
            bondCount = text::parseInt(counts[1]).value_or(0);
            records.push_back(std::move(record));
            bondsAnnounced.push_back(bondCount);
        } else if (section == "@<TRIPOS>ATOM") {
            //   1 C1   -1.2975  -0.7670   0.0108 C.3   1  UNL1  -0.0653
            if (records.empty())
                return fail("an atom section before any molecule");
            StructureRecord& record = records.back();
            for (int k = 0; k < atomCount; ++k) {
                if (!lines.next() || isSection(lines.line()))
                    return fail("the atom section ends before its " + std::to_string(atomCount) +
                                " atoms");
                const text::Fields f(lines.line());
                const auto x = text::parseDouble(f[2]), y = text::parseDouble(f[3]),
                           z = text::parseDouble(f[4]);
                if (!x || !y || !z)
                    return fail("expected an atom line: number, name, x, y, z, type");
                Atom atom;
                // The type field is tried first ("C.3" gives carbon). The atom name ("C1") is used
                // only when the type names no element.
                atom.atomicNumber = elementOfName(f[5]);
                if (atom.atomicNumber == 0)
                    atom.atomicNumber = elementOfName(f[1]);
                atom.x = *x;
                atom.y = *y;
                atom.z = *z;
                // The document holds half of a printed partial charge.
                atom.charge = text::parseDouble(f[8]).value_or(0.0) / 2.0;
                record.atoms.push_back(atom);
            }
        } else if (section == "@<TRIPOS>BOND") {
            //   1     1     2    ar
            if (records.empty())
                return fail("a bond section before any molecule");
            StructureRecord& record = records.back();
            // Bonds may name only atoms already read, numbered from 1. A BOND section before any
            // ATOM lines has `stored` 0, so every bond in it fails.
            const int stored = static_cast<int>(record.atoms.size());
            for (int k = 0; k < bondCount; ++k) {
                if (!lines.next() || isSection(lines.line()))
                    return fail("the bond section ends before its " + std::to_string(bondCount) +
                                " bonds");
                const text::Fields f(lines.line());
                const auto a = text::parseInt(f[1]), b = text::parseInt(f[2]);
                // `f.size() < 4` ensures the type field exists before `f[3]` is used below.
                if (!a || !b || *a < 1 || *b < 1 || *a > stored || *b > stored || f.size() < 4)
                    return fail("expected a bond line: number, two atoms of the molecule, type");
                record.bonds.push_back({*a, *b, radiusOfMol2Bond(f[3])});
            }
        }
    }
    if (records.empty())
        return fail("no @<TRIPOS>MOLECULE in it");
    // Bond counts are checked only after the whole file is read. For example, a molecule that
    // announced 5 bonds but has only 3 bond lines, or no BOND section, fails here.
    for (std::size_t k = 0; k < records.size(); ++k) {
        if (records[k].atoms.empty())
            return fail("a molecule without atoms");
        if (static_cast<int>(records[k].bonds.size()) < bondsAnnounced[k])
            return fail("the file ends before the bonds of molecule " + std::to_string(k + 1));
    }
    molecule.takeRecords(std::move(records));
    return 0;
}
