// MDL molfiles and SD files: per record three header lines, the counts line, then the atom
// and bond blocks in fixed columns (V2000) or as "M  V30" lines (V3000), the properties block
// up to "M  END", and in an SD file the data items up to "$$$$".
#include "readers/structures/MdlMolReader.h"

#include <string_view>
#include <vector>

#include "model/Molecule.h"
#include "readers/TextFields.h"
#include "readers/structures/NumberedLines.h"
#include "readers/structures/StructureReaders.h"

namespace {

constexpr int headerLines = 3; // name, program and time stamp, comment

std::string_view trimmed(std::string_view s) {
    s = text::trimLeft(s);
    while (!s.empty() && text::isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool startsWith(std::string_view line, std::string_view prefix) {
    return line.substr(0, prefix.size()) == prefix;
}

// The properties block ("M  CHG", "M  END") or the end of an SD record: whatever comes
// before it is all the file holds of the atom and bond blocks, whatever the counts said.
bool endsBlocks(std::string_view line) {
    return startsWith(line, "M  ") || startsWith(line, "$$$$");
}

// Molfile symbols are written in their proper case, so only an exact match counts (a "Co"
// is cobalt, never carbon). Deuterium and tritium are hydrogen; query atoms ("A", "Q", "*",
// "R#", "L") and unknown symbols give 0.
int atomicNumberOfMolfileSymbol(std::string_view symbol) {
    if (symbol == "D" || symbol == "T")
        return 1;
    for (int z = 1; z <= elementSymbolCount; ++z)
        if (symbol == elementSymbolText(z))
            return z;
    return 0;
}

// The bond radius encodes the order as everywhere in the document (a tenth of the order, as
// the Alchemy reader and bond perception store it); aromatic bonds sit between single and
// double, and query types (single or double, any ...) draw as single bonds.
double radiusOfBondType(int type) {
    switch (type) {
    case 2:
        return 0.2;
    case 3:
        return 0.3;
    case 4:
        return 0.15;
    default:
        return 0.1;
    }
}

// The document holds half of a printed charge, as the output readers store it.
double documentCharge(int formalCharge) {
    return formalCharge / 2.0;
}

// A bond that names an atom the record does not hold is dropped: nothing later may reach past
// the atoms through it.
void addBond(StructureRecord& record, int first, int second, int type) {
    const int stored = static_cast<int>(record.atoms.size());
    if (first < 1 || first > stored || second < 1 || second > stored)
        return;
    record.bonds.push_back({first, second, radiusOfBondType(type)});
}

class RecordReader {
public:
    RecordReader(const std::string& path, std::string* message)
        : lines_(path), path_(path), message_(message) {}
    bool isOpen() const { return lines_.isOpen(); }

    // Reads the next record into `record`; false at the end of the file or on a fault
    // (failed() then tells which).
    bool next(StructureRecord& record) {
        if (!lines_.next())
            return false;
        // A record's title may be blank (writers often leave it so); blank lines after the last
        // "$$$$" up to the end of the file are no record.
        bool blank = trimmed(lines_.line()).empty();
        record.title = std::string(trimmed(lines_.line()));
        for (int k = 1; k < headerLines; ++k) {
            if (!lines_.next())
                return records_ > 0 && blank ? false : fail("the file ends in the record's header");
            blank = blank && trimmed(lines_.line()).empty();
        }
        if (!lines_.next())
            return records_ > 0 && blank ? false : fail("the file ends before the counts line");
        if (records_ > 0 && blank && trimmed(lines_.line()).empty()) {
            // Only blank lines to the end are allowed here.
            while (lines_.next())
                if (!trimmed(lines_.line()).empty())
                    return fail("a record without its counts line");
            return false;
        }
        ++records_;
        const std::string_view counts = trimmed(lines_.line());
        if (counts.size() >= 5 && counts.substr(counts.size() - 5) == "V3000") {
            if (!readV3000(record))
                return false;
        } else if (!readV2000(record)) {
            return false;
        }
        return readProperties(record);
    }
    bool failed() const { return failed_; }

private:
    bool fail(std::string_view why) {
        failed_ = true;
        if (message_)
            *message_ = structureReadError(path_, lines_.number(), why);
        return false;
    }

    //    24 25  0  0  0  0  0  0  0  0999 V2000    <- atoms in columns 1-3, bonds in 4-6
    //     1.2345   -0.5000    0.0000 C   0  3  0  0  0  0  0  0  0  0  0  0
    //     1  2  2  0  0  0  0                      <- first atom, second atom, bond type
    // x, y and z ten columns each, the symbol in columns 32-34, the charge code in 37-39. A
    // coordinate that does not parse keeps the previous atom's value.
    bool readV2000(StructureRecord& record) {
        int atomCount = 0, bondCount = 0;
        text::parseInto(atomCount, text::column(lines_.line(), 0, 3), text::parseInt);
        text::parseInto(bondCount, text::column(lines_.line(), 3, 3), text::parseInt);
        double x = 0, y = 0, z = 0;
        for (int k = 0; k < atomCount; ++k) {
            if (!lines_.next())
                return fail("the file ends inside the atom block");
            const std::string_view line = lines_.line();
            if (endsBlocks(line)) {
                held_ = true;
                return true; // no bond block after a short atom block
            }
            text::parseInto(x, text::column(line, 0, 10), text::parseDouble);
            text::parseInto(y, text::column(line, 10, 10), text::parseDouble);
            text::parseInto(z, text::column(line, 20, 10), text::parseDouble);
            Atom atom;
            atom.atomicNumber = atomicNumberOfMolfileSymbol(trimmed(text::column(line, 31, 3)));
            atom.x = x;
            atom.y = y;
            atom.z = z;
            // 1, 2, 3: +3, +2, +1; 5, 6, 7: -1, -2, -3; 4 is a doublet radical, no charge.
            const int code = text::parseInt(text::column(line, 36, 3)).value_or(0);
            if (code >= 1 && code <= 7 && code != 4)
                atom.charge = documentCharge(4 - code);
            record.atoms.push_back(atom);
        }
        for (int k = 0; k < bondCount; ++k) {
            if (!lines_.next())
                return fail("the file ends inside the bond block");
            const std::string_view line = lines_.line();
            if (endsBlocks(line)) {
                held_ = true;
                return true;
            }
            int first = 0, second = 0, type = 1;
            text::parseInto(first, text::column(line, 0, 3), text::parseInt);
            text::parseInto(second, text::column(line, 3, 3), text::parseInt);
            text::parseInto(type, text::column(line, 6, 3), text::parseInt);
            addBond(record, first, second, type);
        }
        return true;
    }

    // The next "M  V30" line with its continuations ("-" at the end) joined, without the
    // prefix; false when the file ends first or the line is no V30 line.
    bool nextV30(std::string& logical) {
        logical.clear();
        for (;;) {
            if (!lines_.next())
                return fail("the file ends inside the V3000 connection table");
            const std::string_view line = trimmed(lines_.line());
            if (!startsWith(line, "M  V30 "))
                return fail("expected an \"M  V30\" line");
            std::string_view rest = line.substr(7);
            if (!rest.empty() && rest.back() == '-') {
                rest.remove_suffix(1);
                logical += rest;
                continue;
            }
            logical += rest;
            return true;
        }
    }

    //   M  V30 BEGIN CTAB
    //   M  V30 COUNTS 6 5 0 0 0
    //   M  V30 BEGIN ATOM
    //   M  V30 1 Cl -2.9120 0.0000 0.0000 0 CHG=-1
    //   M  V30 END ATOM
    //   M  V30 BEGIN BOND
    //   M  V30 1 1 1 2                              <- number, type, first and second atom
    //   M  V30 END BOND
    //   M  V30 END CTAB
    bool readV3000(StructureRecord& record) {
        enum class Block { none, atoms, bonds } block = Block::none;
        std::string logical;
        for (;;) {
            if (!nextV30(logical))
                return false;
            const text::Fields f(logical);
            if (f[0] == "BEGIN") {
                block = f[1] == "ATOM" ? Block::atoms : f[1] == "BOND" ? Block::bonds : Block::none;
            } else if (f[0] == "END") {
                if (f[1] == "CTAB")
                    return true;
                block = Block::none;
            } else if (block == Block::atoms) {
                const auto x = text::parseDouble(f[2]), y = text::parseDouble(f[3]),
                           z = text::parseDouble(f[4]);
                if (!x || !y || !z)
                    return fail("expected an atom: number, symbol, x, y, z");
                Atom atom;
                atom.atomicNumber = atomicNumberOfMolfileSymbol(f[1]);
                atom.x = *x;
                atom.y = *y;
                atom.z = *z;
                for (std::size_t i = 6; i < f.size(); ++i)
                    if (startsWith(f[i], "CHG="))
                        atom.charge = documentCharge(text::parseInt(f[i].substr(4)).value_or(0));
                record.atoms.push_back(atom);
            } else if (block == Block::bonds) {
                const auto type = text::parseInt(f[1]), a = text::parseInt(f[2]),
                           b = text::parseInt(f[3]);
                if (!type || !a || !b)
                    return fail("expected a bond: number, type, first and second atom");
                addBond(record, *a, *b, *type);
            }
        }
    }

    //   M  CHG  2   1   1   3  -1                  <- count, then atom and charge pairs
    //   M  END
    //   > <PUBCHEM_COMPOUND_CID>                    <- an SD file's data items
    //   5997
    //
    //   $$$$
    bool readProperties(StructureRecord& record) {
        bool chargesListed = false;
        bool inData = false;
        std::string* value = nullptr;
        while (held_ || lines_.next()) {
            held_ = false;
            const std::string_view line = lines_.line();
            if (startsWith(line, "$$$$"))
                return true;
            if (!inData && startsWith(line, "M  END")) {
                inData = true;
            } else if (!inData && startsWith(line, "M  CHG")) {
                // The first "M  CHG" line replaces the atom block's charges.
                if (!chargesListed)
                    for (Atom& a : record.atoms)
                        a.charge = 0.0;
                chargesListed = true;
                const text::Fields f(line);
                const int pairs = text::parseInt(f[2]).value_or(0);
                for (int p = 0; p < pairs; ++p) {
                    const auto atom = text::parseInt(f[3 + 2 * static_cast<std::size_t>(p)]);
                    const auto charge = text::parseInt(f[4 + 2 * static_cast<std::size_t>(p)]);
                    if (atom && charge && *atom >= 1 &&
                        *atom <= static_cast<int>(record.atoms.size()))
                        record.atoms[static_cast<std::size_t>(*atom - 1)].charge =
                            documentCharge(*charge);
                }
            } else if (startsWith(line, ">")) {
                inData = true;
                const std::size_t open = line.find('<'), close = line.rfind('>');
                std::string name;
                if (open != std::string_view::npos && close != std::string_view::npos &&
                    close > open)
                    name = std::string(line.substr(open + 1, close - open - 1));
                record.data.emplace_back(std::move(name), std::string());
                value = &record.data.back().second;
            } else if (inData && value) {
                if (trimmed(line).empty()) {
                    value = nullptr;
                } else {
                    if (!value->empty())
                        *value += '\n';
                    *value += trimmed(line);
                }
            }
        }
        return true; // the last record of a file need not end in "$$$$"
    }

    NumberedLines lines_;
    const std::string& path_;
    std::string* message_;
    int records_ = 0;
    bool held_ = false; // the line last read ends the blocks and is still to be looked at
    bool failed_ = false;
};

} // namespace

MolfileVersion molfileVersion(const std::string& path) {
    LineSource source(path);
    if (!source.isOpen() || !source.skip(headerLines) || !source.next())
        return MolfileVersion::none;
    const std::string_view counts = trimmed(source.line());
    constexpr std::string_view v2000 = "V2000", v3000 = "V3000";
    if (counts.size() >= v2000.size() && counts.substr(counts.size() - v2000.size()) == v2000)
        return MolfileVersion::v2000;
    if (counts.size() >= v3000.size() && counts.substr(counts.size() - v3000.size()) == v3000)
        return MolfileVersion::v3000;
    return MolfileVersion::none;
}

int readMdlFile(Molecule& molecule, const std::string& path, std::string* message) {
    RecordReader reader(path, message);
    if (!reader.isOpen())
        return -1;
    std::vector<StructureRecord> records;
    StructureRecord record;
    while (reader.next(record)) {
        records.push_back(std::move(record));
        record = StructureRecord{};
    }
    if (reader.failed())
        return -1;
    if (records.empty()) {
        if (message)
            *message = structureReadError(path, 0, "no molfile record in it");
        return -1;
    }
    molecule.takeRecords(std::move(records));
    // The file states its bonds, even when it has none.
    molecule.hasGeometry = 1;
    molecule.bondsFromFile = 1;
    return 0;
}

int Molecule::readMdlMol(const std::string& path) {
    return readMdlFile(*this, path, nullptr);
}
