// Molden files: [Atoms] (Angs or AU), [GTO], the flags [5D] [5D7F] [5D10F] [7F] [9G], and
// [MO]. The writers differ in how they normalise and sign their functions; the reading takes
// the program the file names, else the first convention whose orbitals are orthonormal.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/ElementTable.h"
#include "model/Molecule.h"
#include "model/Orbitals.h"
#include "readers/LineSource.h"
#include "readers/TextFields.h"
#include "readers/orbitals/OrbitalFiles.h"
#include "readers/orbitals/OrbitalReading.h"

namespace {

using namespace orbitalread;

// Coordinates in bohr are kept as the file gives them for the basis; the atoms get angstrom.
constexpr double bohrToAngstrom = 0.52917721067;

// Lower-cases byte by byte, so section names, keys and flags compare without regard to case.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A real in Fortran or C notation ("1.0D-03", "-0.25E+01"); nullopt for anything else,
// including infinities and NaN.
std::optional<double> parseFortranReal(std::string_view field) {
    // Fortran exponent letters become E, so "1.0D-03" reads as 0.001. Leading blanks are trimmed
    // first.
    std::string copy(text::trimLeft(field));
    for (char& c : copy)
        if (c == 'D' || c == 'd')
            c = 'E';
    const auto value = text::parseDouble(copy);
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return value;
}

// One orbital from [MO]. Its energy is NaN until an Ene= line sets it, which lets assemble()
// report a missing energy.
struct MoldenOrbital {
    std::string symmetry;
    double energy = std::nan("");
    double occupation = 0.0;
    bool beta = false;
    // The line of the orbital's first key, and the line of its last coefficient. These serve as
    // the error places in assemble().
    int headerLine = 0;
    std::vector<std::pair<int, double>> coefficients; // 1-based function, value
    int lastLine = 0;
};

// Reads the file in one pass. Each section reader fills its part of the state, and assemble()
// turns the basis and orbitals into Orbitals at the end.
class MoldenReading {
public:
    // path_ keeps a reference to the caller's string, so the reading must not outlive it.
    MoldenReading(Molecule& m, const std::string& path)
        : molecule_(m), path_(path), source_(path) {}

    int read();

private:
    bool next() {
        if (!source_.next())
            return false;
        ++lineNumber_;
        return true;
    }
    std::string_view line() const { return source_.line(); }
    // A section header is any line whose first non-blank character is '['.
    bool atSection() const {
        const std::string_view t = text::trimLeft(line());
        return !t.empty() && t[0] == '[';
    }
    // Only the first error of each kind is kept. Later calls leave `where` as it is.
    void fail(std::string& where, int line, std::string_view what) {
        if (where.empty())
            where = placeText(path_, line, what);
    }

    void readSection();
    void skipSection();
    void readTitle();
    void readAtoms(bool bohr);
    void readGto();
    void readMo();
    Orbitals assemble();

    Molecule& molecule_;
    const std::string& path_;
    LineSource source_;
    int lineNumber_ = 0;
    // It also becomes false at end of file, which ends the loop in read().
    bool more_ = false; // the current line is a section header still to be handled

    // Runs parallel to molecule_.atoms. For AU files it holds the file's own values, with no round
    // trip through angstrom.
    std::vector<std::array<double, 3>> atomBohr_;
    // Maps the [Atoms] sequence number to an index in molecule_.atoms. A repeated number maps to
    // the later atom.
    std::map<int, int> atomBySequence_;
    bool atomsRead_ = false;
    std::string program_;
    // These start false (cartesian) and are set only by flag sections. Each flag section updates
    // them in file order.
    bool pureD_ = false, pureF_ = false, pureG_ = false;
    bool gtoRead_ = false;
    // A shell as read from [GTO]. For anything but sp, coefficientsP holds zeros.
    struct Shell0 {
        int atom;
        int l; // -1: sp
        std::vector<double> exponents, coefficients, coefficientsP;
    };
    std::vector<Shell0> shells_;
    std::string basisError_;
    bool moRead_ = false;
    std::vector<MoldenOrbital> orbitals_;
    std::string moError_;
};

int MoldenReading::read() {
    molecule_.bondsFromFile = 0;
    if (!source_.isOpen())
        return -1;
    more_ = next();
    // Each section reader returns with a header, or end of file, current. The loop therefore
    // dispatches that header without calling next() first.
    while (more_) {
        if (atSection())
            readSection();
        else
            more_ = next();
    }
    // Without an [Atoms] section holding at least one atom, the file yields nothing.
    if (!atomsRead_ || molecule_.atoms.empty())
        return -1;
    Frame frame;
    for (const Atom& atom : molecule_.atoms)
        frame.positions.push_back({atom.x, atom.y, atom.z});
    molecule_.frames.push_back(std::move(frame));
    molecule_.frameCount = 1;
    molecule_.shownFrame = 0;
    molecule_.hasGeometry = 1;
    // Orbitals are built only when [GTO] or [MO] appeared. Errors travel inside them while the
    // result stays 0.
    if (gtoRead_ || moRead_)
        molecule_.orbitals = std::make_shared<const Orbitals>(assemble());
    return 0;
}

void MoldenReading::readSection() {
    const std::string_view t = text::trimLeft(line());
    const std::size_t close = t.find(']');
    // The name is the text between '[' and ']' and the rest is what follows ']', both lower-cased.
    // For example, "[Atoms] AU" gives "atoms" and " au". Without a ']' the name is empty.
    const std::string name = lower(t.substr(1, close == std::string_view::npos ? 0 : close - 1));
    const std::string rest = close == std::string_view::npos ? "" : lower(t.substr(close + 1));
    if (name == "title") {
        readTitle();
    } else if (name == "atoms") {
        // AU or bohr after the name means bohr. Anything else is read as angstrom.
        readAtoms(rest.find("au") != std::string::npos || rest.find("bohr") != std::string::npos);
    } else if (name == "gto") {
        readGto();
    } else if (name == "mo") {
        readMo();
    } else {
        // [5D] and [5D7F] make d and f pure, while [5D10F] keeps f cartesian. Because later
        // sections overwrite, a [7F] after [5D10F] leaves f pure.
        if (name == "5d" || name == "5d7f") {
            pureD_ = pureF_ = true;
        } else if (name == "5d10f") {
            pureD_ = true;
            pureF_ = false;
        } else if (name == "7f") {
            pureF_ = true;
        } else if (name == "9g") {
            pureG_ = true;
        } else if (name.find("molpro") != std::string::npos) {
            program_ = "Molpro";
        }
        // Flag and unknown sections have no body that is read. Their lines are skipped up to the
        // next header.
        skipSection();
    }
}

void MoldenReading::skipSection() {
    while ((more_ = next()) && !atSection()) {
    }
}

// [Title]
//  Molden file created by orca_2mkl for BaseName=test
void MoldenReading::readTitle() {
    // A program already named, by an earlier title line or a Molpro section, is never replaced.
    // Within a line, the first key in table order wins.
    while ((more_ = next()) && !atSection()) {
        const std::string t = lower(line());
        // clang-format off
        static constexpr std::pair<const char*, const char*> names[] = {
            {"orca", "ORCA"}, {"psi4", "Psi4"}, {"molpro", "Molpro"},
            {"turbomole", "Turbomole"}, {"cfour", "CFOUR"},
        };
        // clang-format on
        for (const auto& [key, program] : names)
            if (program_.empty() && t.find(key) != std::string::npos)
                program_ = program;
    }
}

// [Atoms] AU
// N     1    7   -0.014088313098    0.084590392416    0.103771151230
void MoldenReading::readAtoms(bool bohr) {
    // The flag is set even if no atom line follows. read() still fails on an empty atom list.
    atomsRead_ = true;
    while ((more_ = next()) && !atSection()) {
        const text::Fields f(line());
        if (f.size() == 0)
            continue;
        // A short line ends the atom reading. The rest of the section is then skipped by the loop
        // in read() up to the next header.
        if (f.size() < 6)
            break;
        const auto sequence = text::parseInt(f[1]);
        const auto z = text::parseInt(f[2]);
        const auto x = parseFortranReal(f[3]), y = parseFortranReal(f[4]),
                   zc = parseFortranReal(f[5]);
        if (!sequence || !x || !y || !zc)
            break;
        Atom atom;
        // A positive atomic number in the third field wins. Otherwise the element symbol decides.
        atom.atomicNumber = z && *z > 0 ? *z : atomicNumberFromSymbol(f[0], 0);
        if (z && *z <= 0)
            atom.atomicNumber = 0; // a ghost: basis functions without a nucleus
        const double unit = bohr ? bohrToAngstrom : 1.0;
        atom.x = *x * unit;
        atom.y = *y * unit;
        atom.z = *zc * unit;
        atomBySequence_[*sequence] = static_cast<int>(molecule_.atoms.size());
        // The bohr copy is recomputed from angstrom, then replaced by the file's values when the
        // file is in bohr.
        atomBohr_.push_back(
            {atom.x / bohrToAngstrom, atom.y / bohrToAngstrom, atom.z / bohrToAngstrom});
        if (bohr)
            atomBohr_.back() = {*x, *y, *zc};
        molecule_.atoms.push_back(atom);
    }
}

// [GTO]
//   1 0
//  s    3  1.00
//       13.5500000000         0.0399190000
//  sp   2  1.00
//       0.5  0.1  0.2
void MoldenReading::readGto() {
    gtoRead_ = true;
    // This stays -1 until the first atom line, and every shell belongs to the latest atom line.
    int atom = -1;
    while ((more_ = next()) && !atSection()) {
        // After the first error, the rest of the section is consumed without parsing.
        if (!basisError_.empty())
            continue;
        const text::Fields f(line());
        if (f.size() == 0)
            continue;
        // An atom line has an integer first field and, if there is a second, an integer there too,
        // as in "1 0".
        if (text::parseInt(f[0]) && (f.size() == 1 || text::parseInt(f[1]))) {
            const int sequence = *text::parseInt(f[0]);
            const auto found = atomBySequence_.find(sequence);
            if (found == atomBySequence_.end()) {
                fail(basisError_, lineNumber_,
                     "basis for atom " + std::to_string(sequence) + ", which [Atoms] lacks");
                continue;
            }
            atom = found->second;
            continue;
        }
        const std::string kind = lower(f[0]);
        // A letter's position gives l: s 0, p 1, d 2, f 3, g 4, h 5. "sp" gives -1 and anything
        // else is an error.
        static constexpr std::string_view letters = "spdfgh";
        int l = -2;
        if (kind == "sp")
            l = -1;
        else if (kind.size() == 1 && letters.find(kind[0]) != std::string_view::npos)
            l = static_cast<int>(letters.find(kind[0]));
        if (l == -2) {
            fail(basisError_, lineNumber_, "unknown shell type '" + std::string(f[0]) + "'");
            continue;
        }
        const auto count = text::parseInt(f[1]);
        // A primitive count must lie between 1 and 100.
        if (!count || *count <= 0 || *count > 100) {
            fail(basisError_, lineNumber_, "no primitive count on the shell line");
            continue;
        }
        if (atom < 0) {
            fail(basisError_, lineNumber_, "a shell before any atom line");
            continue;
        }
        // The optional third field scales the exponents by its square. For example, a scale of 1.2
        // multiplies each exponent by 1.44. A non-positive or unreadable scale is ignored.
        double scale = 1.0;
        if (f.size() > 2)
            if (const auto s = parseFortranReal(f[2]); s && *s > 0.0)
                scale = *s;
        Shell0 shell{atom, l, {}, {}, {}};
        const int shellLine = lineNumber_;
        for (int k = 0; k < *count; ++k) {
            // End of file or a header before the last primitive fails the shell.
            if (!(more_ = next()) || atSection()) {
                fail(basisError_, lineNumber_ > shellLine ? lineNumber_ : shellLine,
                     "the shell ends after " + std::to_string(k) + " of " + std::to_string(*count) +
                         " primitives");
                break;
            }
            const text::Fields p(line());
            const auto exponent = parseFortranReal(p[0]);
            const auto coefficient = parseFortranReal(p[1]);
            // Only sp lines carry a third number, the p coefficient. Other shells store 0.
            const auto coefficientP = l == -1 ? parseFortranReal(p[2]) : std::optional<double>(0);
            if (!exponent || !coefficient || !coefficientP || *exponent <= 0.0) {
                fail(basisError_, lineNumber_, "unreadable primitive");
                break;
            }
            shell.exponents.push_back(*exponent * scale * scale);
            shell.coefficients.push_back(*coefficient);
            shell.coefficientsP.push_back(*coefficientP);
        }
        // After an error on a header line, return with it current so read() handles it. Otherwise
        // the loop consumes the rest of the section.
        if (!basisError_.empty()) {
            if (more_ && atSection())
                return;
            continue;
        }
        shells_.push_back(std::move(shell));
    }
}

// [MO]
//  Sym= A1
//  Ene= -15.5449705973
//  Spin= Alpha
//  Occup= 2.0
//    1       1.002585573873
void MoldenReading::readMo() {
    // Orbital entries are built as lines arrive: key lines fill the header, coefficient lines fill
    // the list.
    moRead_ = true;
    while ((more_ = next()) && !atSection()) {
        if (!moError_.empty())
            continue;
        const std::string_view t = text::trimLeft(line());
        if (t.empty())
            continue;
        if (const std::size_t eq = t.find('='); eq != std::string_view::npos) {
            std::string key = lower(t.substr(0, eq));
            while (!key.empty() && text::isBlank(key.back()))
                key.pop_back();
            const std::string_view value = text::trimLeft(t.substr(eq + 1));
            // A key line opens a new orbital only when the last one already has coefficients. So
            // all keys before the first coefficient belong to the same orbital.
            if (orbitals_.empty() || !orbitals_.back().coefficients.empty()) {
                orbitals_.emplace_back();
                orbitals_.back().headerLine = lineNumber_;
            }
            MoldenOrbital& orbital = orbitals_.back();
            if (key == "sym") {
                // Only the first word of the value is kept as the symmetry.
                orbital.symmetry = std::string(text::Fields(value)[0]);
            } else if (key == "ene") {
                const auto e = parseFortranReal(value);
                if (!e)
                    fail(moError_, lineNumber_, "unreadable orbital energy");
                else
                    orbital.energy = *e;
            } else if (key == "spin") {
                // A value starting with "beta", in any case, marks beta. Every other value means
                // alpha.
                orbital.beta = lower(value).rfind("beta", 0) == 0;
            } else if (key == "occup") {
                const auto o = parseFortranReal(value);
                if (!o)
                    fail(moError_, lineNumber_, "unreadable occupation");
                else
                    orbital.occupation = *o;
            }
            // Unknown keys are ignored, though they can still open a new orbital.
            continue;
        }
        // A coefficient line is "index value" with a 1-based function index.
        const text::Fields f(t);
        const auto index = text::parseInt(f[0]);
        const auto value = parseFortranReal(f[1]);
        if (orbitals_.empty()) {
            fail(moError_, lineNumber_, "a coefficient before the first orbital's header");
            continue;
        }
        if (!index || !value || *index < 1) {
            fail(moError_, lineNumber_, "unreadable orbital coefficient");
            continue;
        }
        orbitals_.back().coefficients.emplace_back(*index, *value);
        orbitals_.back().lastLine = lineNumber_;
    }
}

Orbitals MoldenReading::assemble() {
    std::vector<RawShell> shells;
    for (const Shell0& s : shells_) {
        // The atom index came from atomBySequence_, so it points inside atomBohr_.
        const auto& centre = atomBohr_[static_cast<std::size_t>(s.atom)];
        // An sp shell becomes an s and a p shell with the same exponents. Both take the [5D] flag.
        if (s.l == -1) {
            shells.push_back({s.atom, centre, 0, pureD_, s.exponents, s.coefficients});
            shells.push_back({s.atom, centre, 1, pureD_, s.exponents, s.coefficientsP});
            continue;
        }
        // The d flag covers l up to 2, f has its own flag, and g and h share the [9G] flag.
        const bool pure = (s.l <= 2 && pureD_) || (s.l == 3 && pureF_) || (s.l >= 4 && pureG_);
        shells.push_back({s.atom, centre, s.l, pure, s.exponents, s.coefficients});
    }
    int functionCount = 0;
    for (const RawShell& s : shells)
        functionCount += Shell{0, {}, s.l, s.pure, {}, {}}.functionCount();

    Orbitals failed;
    // A basis error leaves no orbitals at all, only the message.
    if (!basisError_.empty()) {
        failed.error = basisError_;
        return failed;
    }
    // The orbitals are checked in file order, and the first failure stops the checks.
    if (moError_.empty())
        for (std::size_t k = 0; k < orbitals_.size(); ++k) {
            const MoldenOrbital& o = orbitals_[k];
            const std::string name = "orbital " + std::to_string(k + 1);
            if (std::isnan(o.energy)) {
                fail(moError_, o.headerLine, name + " has no energy (Ene=)");
                break;
            }
            if (o.coefficients.empty()) {
                fail(moError_, o.headerLine, name + " has no coefficients");
                break;
            }
            for (const auto& [index, value] : o.coefficients)
                if (gtoRead_ && index > functionCount) {
                    fail(moError_, o.lastLine,
                         name + " has more coefficients than the basis has functions (" +
                             std::to_string(functionCount) + ")");
                    break;
                }
            // Some writers leave out zero coefficients, but a last orbital that stops short
            // of both the first orbital's count and the last function was cut off.
            if (gtoRead_ && moError_.empty() && k + 1 == orbitals_.size() &&
                o.coefficients.size() < orbitals_.front().coefficients.size() &&
                o.coefficients.back().first < functionCount)
                fail(moError_, o.lastLine,
                     name + " ends after " + std::to_string(o.coefficients.size()) + " of " +
                         std::to_string(orbitals_.front().coefficients.size()) + " coefficients");
            if (!moError_.empty())
                break;
        }
    if (!moError_.empty()) {
        failed.basis.shells.clear();
        failed.error = moError_;
        return failed;
    }

    // Any beta orbital makes two sets, alpha first. Orbitals keep their file order within each
    // set.
    const bool unrestricted = std::any_of(orbitals_.begin(), orbitals_.end(),
                                          [](const MoldenOrbital& o) { return o.beta; });
    std::vector<RawSet> sets(unrestricted ? 2 : 1);
    sets[0].spin = unrestricted ? Spin::alpha : Spin::restricted;
    if (unrestricted)
        sets[1].spin = Spin::beta;
    for (RawSet& set : sets) {
        const bool beta = set.spin == Spin::beta;
        int count = 0;
        for (const MoldenOrbital& o : orbitals_)
            count += o.beta == beta ? 1 : 0;
        // The matrix is zero-filled, so functions the file leaves out keep a zero coefficient.
        if (gtoRead_)
            set.coefficients = Eigen::MatrixXd::Zero(functionCount, count);
        int column = 0;
        for (const MoldenOrbital& o : orbitals_) {
            if (o.beta != beta)
                continue;
            set.energies.push_back(o.energy);
            set.occupations.push_back(o.occupation);
            set.symmetries.push_back(o.symmetry);
            if (gtoRead_)
                for (const auto& [index, value] : o.coefficients)
                    set.coefficients(index - 1, column) = value;
            ++column;
        }
    }

    // clang-format off
    // Turbomole lists cartesian f as xxx yyy zzz xxy xxz xyy yyz xzz yzz xyz.
    static constexpr const char* turbomoleF[] = {"xxx", "yyy", "zzz", "xxy", "xxz", "xyy",
                                                 "yyz", "xzz", "yzz", "xyz"};
    // clang-format on
    // Each program's quirks, found with the orthonormality test on files each wrote:
    // - ORCA: contraction coefficients with the primitives' normalisation multiplied in, and
    //   pure components with |m| = 3 and 4 of the opposite sign (m = +-5 of h keeps its sign);
    // - Psi4 before 1.0: coefficients with the primitives' normalisation multiplied in;
    // - Psi4 1.0: contractions not normalised (the standard reading renormalises them);
    // - Turbomole: each cartesian component normalised and then scaled by sqrt((2l-1)!!)
    //   (d functions of norm sqrt(3)), cartesian f in its own order;
    // - CFOUR: cartesian components with the x^l normalisation times sqrt((2l-1)!!), that is
    //   the monomials normalised with N_l lacking its 1/sqrt((2l-1)!!);
    // - Psi4 up to 1.3.2 with cartesian functions (its Molden files name no program): every
    //   component with the x^l normalisation, so that the coefficient of xy is sqrt(3) times
    //   the true one, of xyz sqrt(15), of xxyy sqrt(35/3).
    ProgramConvention standard;
    standard.cartesianOrder = moldenCartesianOrder;
    ProgramConvention orca = standard;
    orca.name = "ORCA";
    orca.unnormalisedPrimitives = true;
    orca.flipPureComponents34 = true;
    ProgramConvention psi4Old = standard;
    psi4Old.name = "Psi4 before 1.0";
    psi4Old.unnormalisedPrimitives = true;
    ProgramConvention turbomole = standard;
    turbomole.name = "Turbomole";
    turbomole.cartesianOrder[3] = turbomoleF;
    turbomole.cartesiansTimesDoubleFactorial = true;
    ProgramConvention cfour = standard;
    cfour.name = "CFOUR";
    cfour.axisNormalisedCartesians = true;
    cfour.cartesiansTimesDoubleFactorial = true;
    ProgramConvention psi4Cartesian = standard;
    psi4Cartesian.name = "Psi4 up to 1.3.2";
    psi4Cartesian.axisNormalisedCartesians = true;

    // The order of the candidates is the order of trial. The rotation moves only the named program
    // to the front and keeps the others' order: a Turbomole file gives turbomole, standard,
    // psi4Old, orca, cfour, psi4Cartesian. Names such as "Psi4" or "Molpro" match no candidate.
    std::vector<ProgramConvention> candidates{standard,  psi4Old, orca,
                                              turbomole, cfour,   psi4Cartesian};
    // The program the file names goes first; Molpro and Psi4 from 1.0 on write the standard.
    for (std::size_t i = 1; i < candidates.size(); ++i)
        if (program_ == candidates[i].name)
            std::rotate(candidates.begin(), candidates.begin() + static_cast<long>(i),
                        candidates.begin() + static_cast<long>(i) + 1);
    // Without a basis, only energies, occupations and symmetries are kept. The convention is
    // labelled by the named program, or "standard".
    if (!gtoRead_) {
        Orbitals levels = buildOrbitals({}, sets, standard);
        levels.convention = program_.empty() ? "standard" : program_;
        return levels;
    }
    // With a basis, the candidates are tried in order with an orthonormality tolerance of 1e-4.
    return chooseConvention(shells, sets, candidates, 1e-4);
}

} // namespace

// Returns -1 when the file cannot be opened or holds no atoms, and 0 otherwise. Orbital errors are
// carried in molecule.orbitals.
int readMoldenFile(Molecule& molecule, const std::string& path) {
    MoldenReading reading(molecule, path);
    return reading.read();
}
