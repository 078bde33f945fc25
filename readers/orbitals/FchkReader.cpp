// Formatted checkpoint files of Gaussian and Q-Chem: labelled scalars and arrays, from which
// the geometry (and the geometries of an optimisation or scan), the basis, the alpha and beta
// orbitals, their energies and the electron counts are taken.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/Molecule.h"
#include "model/Orbitals.h"
#include "readers/LineSource.h"
#include "readers/TextFields.h"
#include "readers/orbitals/OrbitalFiles.h"
#include "readers/orbitals/OrbitalReading.h"

namespace {

using namespace orbitalread;

constexpr double bohrToAngstrom = 0.52917721067;
// An array longer than this is no array of a file this viewer can show.
constexpr long maxArrayLength = 200'000'000;

// One labelled item of the file. A scalar is kept as a single value, and an array as all of its
// values. `values` stays empty for C and L items, and for arrays whose count could not be read.
struct Entry {
    std::vector<double> values;
    // The line number used as the place in error messages, so a failing label can be pointed out
    // in the file.
    int line = 0; // the label's line
    // Set to false when the declared count is unreadable or out of range, or when fewer values
    // were read than declared. The basis and orbital checks reject any incomplete entry they use.
    bool complete = true;
    // For C and L arrays the lines are counted and skipped, so no values are stored.
    bool number = true; // I or R (not C or L)
};

// Number of atoms                            I               20
// Current cartesian coordinates              R   N=          60
//  -2.98372438E-16  1.32433116E+00  3.46944695E-17 ...
// The label runs up to the type letter; a count after "N=" announces an array.
class FchkFile {
public:
    // The LineSource is opened here. open() only reports whether that worked.
    explicit FchkFile(const std::string& path) : source_(path) {}
    bool open() const { return source_.isOpen(); }

    // Reads every entry; false when the file holds no labelled entry at all.
    bool read();
    // Matches the whole label after its trailing blanks have been trimmed. Returns nullptr when
    // the label is absent. A label that appears twice keeps only the later entry, because read()
    // assigns over the map slot.
    const Entry* find(std::string_view label) const {
        const auto it = entries_.find(std::string(label));
        return it == entries_.end() ? nullptr : &it->second;
    }
    // The entries whose label starts with `prefix` and contains `part`, in label order.
    std::vector<std::pair<std::string, const Entry*>> matching(std::string_view prefix,
                                                               std::string_view part) const {
        std::vector<std::pair<std::string, const Entry*>> found;
        // `rfind(prefix, 0) == 0` tests that the label starts with the prefix. The map is ordered,
        // so results come out in text order of the labels.
        for (const auto& [label, entry] : entries_)
            if (label.rfind(prefix, 0) == 0 && label.find(part) != std::string::npos)
                found.emplace_back(label, &entry);
        return found;
    }
    // Gives `otherwise` for an absent label, for a C or L item (no values) and for an array of
    // more than one value. A one-element array counts as a scalar.
    double scalar(std::string_view label, double otherwise) const {
        const Entry* e = find(label);
        return e && e->values.size() == 1 ? e->values[0] : otherwise;
    }
    // Counts the lines consumed so far. After read() this is the file's length, which serves as
    // the error place when no entry line fits.
    int lines() const { return lineNumber_; }
    // The second line: job type, method and basis ("SP        RB3LYP    STO-3G").
    const std::string& jobLine() const { return jobLine_; }

private:
    // Every advance goes through here, so lineNumber_ is always the 1-based number of the current
    // line.
    bool next() {
        if (!source_.next())
            return false;
        ++lineNumber_;
        return true;
    }
    LineSource source_;
    int lineNumber_ = 0;
    std::string jobLine_;
    std::map<std::string, Entry> entries_;
};

bool isTypeLetter(std::string_view field) {
    return field == "I" || field == "R" || field == "C" || field == "L";
}

// The first line is taken as the title and ignored. The second is kept as the job line.
bool FchkFile::read() {
    // The title and the job line come first.
    if (!next() || !next())
        return false;
    // Copied, because the view points into the line buffer that the next read replaces.
    jobLine_ = std::string(source_.line());
    // `more` is true while the current line exists and has not been handled yet.
    bool more = next();
    while (more) {
        const std::string_view line = source_.line();
        const text::Fields f(line);
        // The label ends where the type letter stands, at least 40 characters in.
        std::size_t typeAt = std::string_view::npos;
        // The search starts at field 1, since field 0 always belongs to the label. The 40-column
        // rule keeps a label word such as a lone "R" early in the line from being taken as the
        // type.
        for (std::size_t k = 1; k < f.size(); ++k)
            if (isTypeLetter(f[k]) && static_cast<std::size_t>(f[k].data() - line.data()) >= 40) {
                typeAt = k;
                break;
            }
        // A line with no type letter past column 40 is skipped. This covers stray text and data
        // lines left over after an array was broken off.
        if (typeAt == std::string_view::npos) {
            more = next();
            continue;
        }
        // The label is everything before the type letter with trailing blanks trimmed. For
        // example, "Number of atoms                            I   20" gives "Number of atoms".
        std::string_view labelText =
            line.substr(0, static_cast<std::size_t>(f[typeAt].data() - line.data()));
        while (!labelText.empty() && text::isBlank(labelText.back()))
            labelText.remove_suffix(1);
        // Kept as text: reading the array's lines moves the line buffer under the view.
        const std::string label(labelText);
        Entry entry;
        entry.line = lineNumber_;
        entry.number = f[typeAt] == "I" || f[typeAt] == "R";
        const bool isArray = f[typeAt + 1] == "N=";
        // A scalar's value stands right after the type letter. If it does not parse as a number,
        // values stay empty, so scalar() falls back to its default.
        if (!isArray) {
            if (entry.number)
                if (const auto v = text::parseDouble(f[typeAt + 1]))
                    entry.values.push_back(*v);
            entries_[label] = std::move(entry);
            more = next();
            continue;
        }
        // The count stands two fields after the type letter, as in "R   N=   60", which gives 60.
        const auto count = text::parseInt(f[typeAt + 2]);
        // The label is still recorded, marked incomplete, so that later checks can name its line
        // instead of treating it as absent.
        if (!count || *count < 0 || *count > maxArrayLength) {
            entry.complete = false;
            entries_[label] = std::move(entry);
            more = next();
            continue;
        }
        // The declared count is not trusted for memory: a damaged file may claim millions.
        if (entry.number)
            entry.values.reserve(static_cast<std::size_t>(std::min(*count, 1 << 20)));
        long read = 0;
        const long perLine = f[typeAt] == "I" ? 6 : 5;
        // The loop stops at the declared count, at end of file, at a blank line, or at a field
        // that is not a finite number.
        while (read < *count && (more = next())) {
            const text::Fields values(source_.line());
            if (values.size() == 0)
                break;
            if (!entry.number) {
                read += perLine;
                continue;
            }
            bool ok = true;
            // No more than the declared count is taken, even when the last line holds extra
            // fields.
            for (std::size_t k = 0; k < values.size() && read < *count; ++k, ++read) {
                const auto v = text::parseDouble(values[k]);
                // A field that is not a finite number, such as the first word of the next label
                // line, breaks the array off. That line stays current.
                if (!v || !std::isfinite(*v)) {
                    ok = false;
                    break;
                }
                entry.values.push_back(*v);
            }
            if (!ok)
                break;
        }
        if (read < *count)
            entry.complete = false;
        entries_[label] = std::move(entry);
        // At end of file the entry is already stored, so there is nothing left to parse.
        if (!more)
            break;
        // Only a fully read array has its last data line consumed here. Otherwise the current line
        // is the one that broke the array.
        if (read >= *count)
            more = next();
        // A line that broke an array off is tested as a label line in the next turn.
    }
    // Fails only when no labelled line was found at all, whatever else went wrong.
    return !entries_.empty();
}

// Turns a stored count into an int. Negative values, NaN (every comparison is false) and values of
// 2e9 or more give -1, so the cast cannot overflow. Fractions are truncated, so 7.9 gives 7.
int nonNegative(double value) {
    return value >= 0.0 && value < 2e9 ? static_cast<int>(value) : -1;
}

// What the file says of its run: the job line's type, method and basis, the charge, the
// multiplicity and the total energy. Q-Chem writes only "R" or "U" where Gaussian writes the
// method, which names none.
void readFchkSummary(const FchkFile& file, Molecule& molecule) {
    FileSummary& s = molecule.summary;
    // The job line must have at least three fields (type, method, basis) to fill any of these.
    const text::Fields job(file.jobLine());
    if (job.size() >= 3) {
        // Upper-cased, so "sp", "Sp" and "SP" all match. Any other job type leaves jobTypes
        // untouched.
        std::string type(job[0]);
        std::transform(type.begin(), type.end(), type.begin(), [](char c) {
            return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        });
        if (type == "SP")
            s.jobTypes = {"single point"};
        else if (type == "FOPT" || type == "POPT" || type == "OPT")
            s.jobTypes = {"optimisation"};
        else if (type == "FREQ")
            s.jobTypes = {"frequencies"};
        else if (type == "SCAN")
            s.jobTypes = {"scan"};
        const std::string method(job[1]);
        // A bare "R", "U" or "RO" names no method, so s.method keeps whatever it held.
        if (method != "R" && method != "U" && method != "RO")
            s.method = method;
        // The last field is taken as the basis, whatever number of fields stand between it and the
        // method.
        s.basis = std::string(job[job.size() - 1]);
    }
    // Charge and multiplicity must be whole-number-like scalars within ±1000. Otherwise they are
    // nullopt. The cast truncates.
    const auto integer = [&file](std::string_view label) -> std::optional<int> {
        const double v = file.scalar(label, Frame::none);
        if (std::isnan(v) || std::fabs(v) > 1000.0)
            return std::nullopt;
        return static_cast<int>(v);
    };
    s.charge = integer("Charge");
    s.multiplicity = integer("Multiplicity");
    const double energy = file.scalar("Total Energy", Frame::none);
    if (!std::isnan(energy))
        s.finalEnergy = PrintedEnergy{energy, "hartree", "Total Energy"};
}

} // namespace

int readFchkFile(Molecule& molecule, const std::string& path) {
    // The bond count starts at zero, because this reader takes no bonds from the file.
    molecule.bondsFromFile = 0;
    FchkFile file(path);
    // -1 means the file gave no molecule. After this point the result is 0 even when the orbitals
    // fail, since the error is carried in the Orbitals.
    if (!file.open() || !file.read())
        return -1;

    const Entry* numbers = file.find("Atomic numbers");
    const Entry* coordinates = file.find("Current cartesian coordinates");
    // There must be at least three coordinates per atom. For example, 20 atoms need 60 values. Any
    // extra values are ignored.
    if (!numbers || !coordinates || numbers->values.empty() ||
        coordinates->values.size() < 3 * numbers->values.size())
        return -1;
    const std::size_t atomCount = numbers->values.size();
    // The bohr positions are kept for the basis, whose shell centres default to the atoms in bohr.
    std::vector<std::array<double, 3>> atomBohr;
    for (std::size_t i = 0; i < atomCount; ++i) {
        Atom atom;
        const int z = nonNegative(numbers->values[i]);
        // A number above 118, negative or unreadable gives 0. Zero itself is kept.
        atom.atomicNumber = z <= 118 ? std::max(z, 0) : 0;
        atomBohr.push_back({coordinates->values[3 * i], coordinates->values[3 * i + 1],
                            coordinates->values[3 * i + 2]});
        atom.x = atomBohr.back()[0] * bohrToAngstrom;
        atom.y = atomBohr.back()[1] * bohrToAngstrom;
        atom.z = atomBohr.back()[2] * bohrToAngstrom;
        molecule.atoms.push_back(atom);
    }

    // Optimisation and scan points: "Opt point K Geometries" hold every geometry of point K,
    // "Opt point K Results for each geome" an energy and a coordinate value for each.
    const double energy = file.scalar("Total Energy", Frame::none);
    // Point labels sort as text ("Opt point 10" before "Opt point 2"): order them by number.
    auto points = file.matching("Opt point", "Geometries");
    // `substr(9)` drops the "Opt point" prefix, so the sort compares the point numbers. A label
    // whose rest does not parse sorts as 0. Being stable, the sort keeps text order among equal
    // keys.
    std::stable_sort(points.begin(), points.end(), [](const auto& a, const auto& b) {
        return text::parseInt(std::string_view(a.first).substr(9)).value_or(0) <
               text::parseInt(std::string_view(b.first).substr(9)).value_or(0);
    });
    for (const auto& [label, geometries] : points) {
        // A geometry array that was cut short adds no frames at all, not even its complete
        // geometries.
        if (!geometries->complete)
            continue;
        // The results label is the text before "Geometries" plus "Results for each geome". So "Opt
        // point 1 Geometries" looks up "Opt point 1 Results for each geome".
        const std::string resultsLabel =
            label.substr(0, label.find("Geometries")) + "Results for each geome";
        const Entry* results = file.find(resultsLabel);
        const std::size_t perFrame = 3 * atomCount;
        // Only whole geometries are taken. With 3 atoms (9 values each), 47 values give 5 frames
        // and the last 2 values are dropped.
        for (std::size_t k = 0; (k + 1) * perFrame <= geometries->values.size(); ++k) {
            Frame frame;
            for (std::size_t i = 0; i < atomCount; ++i)
                frame.positions.push_back(
                    {geometries->values[k * perFrame + 3 * i] * bohrToAngstrom,
                     geometries->values[k * perFrame + 3 * i + 1] * bohrToAngstrom,
                     geometries->values[k * perFrame + 3 * i + 2] * bohrToAngstrom});
            // Results come in pairs (energy, coordinate value) per geometry, so geometry k's
            // energy is at 2k. A frame without its pair keeps no energy.
            if (results && results->values.size() >= 2 * (k + 1)) {
                frame.energy = results->values[2 * k];
                frame.energyUnit = EnergyUnit::hartree;
            }
            molecule.frames.push_back(std::move(frame));
        }
    }
    // Without any point arrays, the current geometry becomes the single frame, carrying the total
    // energy if there is one.
    if (molecule.frames.empty()) {
        Frame frame;
        for (const Atom& atom : molecule.atoms)
            frame.positions.push_back({atom.x, atom.y, atom.z});
        frame.energy = energy;
        if (!std::isnan(energy))
            frame.energyUnit = EnergyUnit::hartree;
        molecule.frames.push_back(std::move(frame));
    }
    molecule.frameCount = static_cast<int>(molecule.frames.size());
    // The last frame is shown, which is the final point of an optimisation or scan.
    molecule.shownFrame = molecule.frames.size() - 1;
    molecule.hasGeometry = 1;
    if (!std::isnan(energy))
        molecule.lastEnergy = energy;
    readFchkSummary(file, molecule);

    // The basis.
    const Entry* types = file.find("Shell types");
    const Entry* primitives = file.find("Number of primitives per shell");
    const Entry* shellAtoms = file.find("Shell to atom map");
    const Entry* exponents = file.find("Primitive exponents");
    const Entry* contraction = file.find("Contraction coefficients");
    const Entry* contractionP = file.find("P(S=P) Contraction coefficients");
    const Entry* shellCentres = file.find("Coordinates of each shell");
    const Entry* alphaEnergies = file.find("Alpha Orbital Energies");
    const Entry* betaEnergies = file.find("Beta Orbital Energies");
    const Entry* alphaCoefficients = file.find("Alpha MO coefficients");
    const Entry* betaCoefficients = file.find("Beta MO coefficients");
    // Neither a basis nor orbital energies means the geometry alone is read and no Orbitals are
    // attached.
    if (!types && !alphaEnergies)
        return 0;

    auto orbitals = std::make_shared<Orbitals>();
    // Every orbital failure goes through here. The message with path and line is stored, the sets
    // are cleared, and the Orbitals are still attached so the error can be shown. It returns 0
    // because the geometry stands.
    auto fail = [&](int line, const std::string& what) {
        orbitals->error = placeText(path, line, what);
        orbitals->sets.clear();
        molecule.orbitals = orbitals;
        return 0;
    };
    // An entry that is present but incomplete fails the whole orbital reading at its own label
    // line. Absent entries are judged by the checks below.
    for (const char* label :
         {"Shell types", "Number of primitives per shell", "Shell to atom map",
          "Primitive exponents", "Contraction coefficients", "P(S=P) Contraction coefficients",
          "Coordinates of each shell", "Alpha Orbital Energies", "Beta Orbital Energies",
          "Alpha MO coefficients", "Beta MO coefficients"})
        if (const Entry* e = file.find(label); e && !e->complete)
            return fail(e->line, "\"" + std::string(label) + "\" is cut short or unreadable");

    std::vector<RawShell> shells;
    if (types) {
        if (!primitives || !shellAtoms || !exponents || !contraction)
            return fail(types->line, "the basis lacks primitives, exponents or coefficients");
        // One shell per type value. The primitive counts and the atom map must have exactly as
        // many entries.
        const std::size_t shellCount = types->values.size();
        if (primitives->values.size() != shellCount || shellAtoms->values.size() != shellCount)
            return fail(primitives->line, "the shell arrays disagree in length");
        // This is a running offset into exponents and coefficients. Each shell takes the next
        // `count` primitives in order.
        std::size_t next = 0;
        for (std::size_t s = 0; s < shellCount; ++s) {
            const double type = types->values[s];
            const int count = nonNegative(primitives->values[s]);
            // The file's map is 1-based. Converted to 0-based, an unreadable entry becomes -2 and
            // a zero becomes -1, and both are rejected below.
            const int atom = nonNegative(shellAtoms->values[s]) - 1;
            // A type must be a whole number from -5 to 5. Its magnitude is l and a negative sign
            // means pure, except -1, which is an SP shell.
            if (type < -5 || type > 5 || type != std::floor(type))
                return fail(types->line, "unknown shell type " + std::to_string(type));
            if (count <= 0 || next + static_cast<std::size_t>(count) > exponents->values.size() ||
                next + static_cast<std::size_t>(count) > contraction->values.size())
                return fail(primitives->line, "more primitives than exponents");
            if (atom < 0 || static_cast<std::size_t>(atom) >= atomCount)
                return fail(shellAtoms->line, "a shell on an atom that is not there");
            // The centre is the atom's position unless "Coordinates of each shell" holds three
            // values per shell.
            std::array<double, 3> centre = atomBohr[static_cast<std::size_t>(atom)];
            if (shellCentres && shellCentres->values.size() >= 3 * shellCount)
                centre = {shellCentres->values[3 * s], shellCentres->values[3 * s + 1],
                          shellCentres->values[3 * s + 2]};
            const auto first = static_cast<std::ptrdiff_t>(next);
            const auto last = first + count;
            std::vector<double> e(exponents->values.begin() + first,
                                  exponents->values.begin() + last);
            // A zero or negative exponent fails the basis.
            if (std::any_of(e.begin(), e.end(), [](double x) { return !(x > 0.0); }))
                return fail(exponents->line, "an exponent that is not positive");
            std::vector<double> c(contraction->values.begin() + first,
                                  contraction->values.begin() + last);
            const int t = static_cast<int>(type);
            // An SP shell becomes an s and a p shell with the same exponents. The p contraction is
            // read from P(S=P) at the same offsets.
            if (t == -1) {
                if (!contractionP || contractionP->values.size() < static_cast<std::size_t>(last))
                    return fail(types->line, "an SP shell without P(S=P) coefficients");
                std::vector<double> cp(contractionP->values.begin() + first,
                                       contractionP->values.begin() + last);
                shells.push_back({atom, centre, 0, false, e, c});
                shells.push_back({atom, centre, 1, false, e, cp});
            } else {
                shells.push_back({atom, centre, std::abs(t), t < 0, e, c});
            }
            next += static_cast<std::size_t>(count);
        }
        // s and p shells carry what the file declares for d.
        const bool pureD = std::any_of(types->values.begin(), types->values.end(),
                                       [](double x) { return x <= -2; });
        for (RawShell& shell : shells)
            if (shell.l < 2)
                shell.pure = pureD;
    }
    int functionCount = 0;
    // The total is the sum of each shell's own function count, built from l and the pure flag
    // alone.
    for (const RawShell& s : shells)
        functionCount += Shell{0, {}, s.l, s.pure, {}, {}}.functionCount();
    const int declared = nonNegative(file.scalar("Number of basis functions", -1));
    // The check applies only when a basis was read and the file declares a count. An absent count
    // gives -1 and is skipped.
    if (types && declared >= 0 && declared != functionCount)
        return fail(types->line, "the shells give " + std::to_string(functionCount) +
                                     " functions, the file declares " + std::to_string(declared));

    // Missing electron counts default to 0, which leaves every orbital unoccupied.
    const int alphaElectrons = nonNegative(file.scalar("Number of alpha electrons", 0));
    const int betaElectrons = nonNegative(file.scalar("Number of beta electrons", 0));
    // Any beta array, energies or coefficients, makes the reading unrestricted with two sets.
    const bool unrestricted = betaEnergies != nullptr || betaCoefficients != nullptr;
    std::vector<RawSet> sets;
    for (int spin = 0; spin < (unrestricted ? 2 : 1); ++spin) {
        const Entry* energies = spin == 0 ? alphaEnergies : betaEnergies;
        const Entry* coefficients = spin == 0 ? alphaCoefficients : betaCoefficients;
        // A spin whose energies are missing fails, including the case where only beta coefficients
        // are present.
        if (!energies)
            return fail(coefficients ? coefficients->line : file.lines(),
                        "orbital coefficients without orbital energies");
        RawSet set;
        set.spin = unrestricted ? (spin == 0 ? Spin::alpha : Spin::beta) : Spin::restricted;
        set.energies = energies->values;
        const std::size_t count = set.energies.size();
        for (std::size_t k = 0; k < count; ++k) {
            const int k1 = static_cast<int>(k);
            double occupation = 0.0;
            // Unrestricted sets fill the first n orbitals of their own spin with 1. Restricted
            // occupations add both spins: with 5 alpha and 4 beta, orbitals 0–3 get 2, orbital 4
            // gets 1 and the rest get 0.
            if (unrestricted)
                occupation = k1 < (spin == 0 ? alphaElectrons : betaElectrons) ? 1.0 : 0.0;
            else
                occupation = (k1 < alphaElectrons ? 1.0 : 0.0) + (k1 < betaElectrons ? 1.0 : 0.0);
            set.occupations.push_back(occupation);
        }
        // Coefficients are optional. Without them, or without a basis, only energies and
        // occupations are kept.
        if (coefficients && functionCount > 0) {
            // Each orbital's coefficients follow one another. The column-major map with
            // functionCount rows makes every block of functionCount values one column. For
            // example, 10 functions and 8 orbitals need 80 values.
            if (coefficients->values.size() != count * static_cast<std::size_t>(functionCount))
                return fail(coefficients->line, std::to_string(coefficients->values.size()) +
                                                    " orbital coefficients for " +
                                                    std::to_string(count) + " orbitals of " +
                                                    std::to_string(functionCount) + " functions");
            set.coefficients = Eigen::Map<const Eigen::MatrixXd>(
                coefficients->values.data(), functionCount, static_cast<Eigen::Index>(count));
        }
        sets.push_back(std::move(set));
    }

    // Gaussian orders cartesian g and h from zz..z to xx..x; each cartesian component is
    // normalised on its own.
    ProgramConvention gaussian;
    gaussian.cartesianOrder = gaussianCartesianOrder;
    *orbitals = chooseConvention(shells, sets, {gaussian}, 1e-4);
    molecule.orbitals = orbitals;
    return 0;
}
