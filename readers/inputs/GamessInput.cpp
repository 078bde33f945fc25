// GAMESS inputs (.inp): "$CONTRL" options, and the "$DATA" group with a title, the point
// group, and the atoms as label, nuclear charge and coordinates (each followed by its basis
// when no $BASIS group gives one). With COORD=UNIQUE (the default) only the symmetry-unique
// atoms are given, and the group's operations make the others as GAMESS does; COORD=ZMT
// gives a Z-matrix, UNITS=BOHR bohr.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "readers/inputs/InputText.h"

namespace input {

namespace {

using Matrix = std::array<std::array<double, 3>, 3>;

Matrix multiply(const Matrix& a, const Matrix& b) {
    Matrix c{};
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j)
            for (std::size_t k = 0; k < 3; ++k)
                c[i][j] += a[i][k] * b[k][j];
    return c;
}

bool same(const Matrix& a, const Matrix& b) {
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j)
            if (std::abs(a[i][j] - b[i][j]) > 1e-6)
                return false;
    return true;
}

constexpr double pi = 3.14159265358979323846;

// A rotation by 2 pi / n about z, times a reflection through the xy plane when `improper`.
Matrix aboutZ(int n, bool improper) {
    const double t = 2.0 * pi / n;
    return {{{std::cos(t), -std::sin(t), 0.0},
             {std::sin(t), std::cos(t), 0.0},
             {0.0, 0.0, improper ? -1.0 : 1.0}}};
}
const Matrix identity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
const Matrix inversion{{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}};
const Matrix mirrorXy{{{1, 0, 0}, {0, 1, 0}, {0, 0, -1}}};
const Matrix mirrorXz{{{1, 0, 0}, {0, -1, 0}, {0, 0, 1}}};
const Matrix c2AboutX{{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}};
const Matrix c3AboutDiagonal{{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}};

// The operations of a group from its generators, in GAMESS's master frame: the principal axis
// along z, a C2' axis along x, a sigma-v plane xz, the plane of Cs xy.
std::vector<Matrix> closure(const std::vector<Matrix>& generators) {
    std::vector<Matrix> group{identity};
    for (std::size_t i = 0; i < group.size() && group.size() < 200; ++i)
        for (const Matrix& g : generators) {
            const Matrix product = multiply(g, group[i]);
            bool known = false;
            for (const Matrix& h : group)
                known = known || same(h, product);
            if (!known)
                group.push_back(product);
        }
    return group;
}

// The generators of a group named as GAMESS names it ("CNH 2", "DND 3", "TD"); nothing when
// the name is none GAMESS knows.
std::optional<std::vector<Matrix>> generatorsOf(const std::string& name, int order) {
    const int n = std::max(order, 1);
    if (name == "c1")
        return std::vector<Matrix>{};
    if (name == "cs")
        return std::vector<Matrix>{mirrorXy};
    if (name == "ci")
        return std::vector<Matrix>{inversion};
    if (name == "cn")
        return std::vector<Matrix>{aboutZ(n, false)};
    if (name == "s2n")
        return std::vector<Matrix>{aboutZ(2 * n, true)};
    if (name == "cnh")
        return std::vector<Matrix>{aboutZ(n, false), mirrorXy};
    if (name == "cnv")
        return std::vector<Matrix>{aboutZ(n, false), mirrorXz};
    if (name == "dn")
        return std::vector<Matrix>{aboutZ(n, false), c2AboutX};
    if (name == "dnh")
        return std::vector<Matrix>{aboutZ(n, false), c2AboutX, mirrorXy};
    if (name == "dnd")
        return std::vector<Matrix>{aboutZ(2 * n, true), c2AboutX};
    if (name == "t")
        return std::vector<Matrix>{aboutZ(2, false), c3AboutDiagonal};
    if (name == "th")
        return std::vector<Matrix>{aboutZ(2, false), c3AboutDiagonal, inversion};
    if (name == "td")
        return std::vector<Matrix>{aboutZ(4, true), c3AboutDiagonal};
    if (name == "o")
        return std::vector<Matrix>{aboutZ(4, false), c3AboutDiagonal};
    if (name == "oh")
        return std::vector<Matrix>{aboutZ(4, false), c3AboutDiagonal, inversion};
    return std::nullopt;
}

// "$CONTRL SCFTYP=RHF RUNTYP=OPTIMIZE $END" over one or more lines: KEY=VALUE pairs of the
// groups, keys in lower case, for every group up to its $END.
void readGroups(const std::vector<Line>& lines, std::map<std::string, std::string>& options) {
    std::string group;
    for (const Line& line : lines) {
        for (const std::string& word : splitFields(line.text, "")) {
            const std::string lower = lowerCase(word);
            if (lower == "$end") {
                group.clear();
            } else if (lower[0] == '$') {
                group = lower.substr(1);
            } else if (!group.empty() && group != "data") {
                const std::size_t equals = lower.find('=');
                if (equals != std::string::npos)
                    options[group + "." + lower.substr(0, equals)] = word.substr(equals + 1);
            }
        }
    }
}

std::string gamessJob(const std::string& runtyp) {
    const std::string r = lowerCase(runtyp);
    if (r == "optimize" || r == "sadpoint")
        return "optimisation";
    if (r == "hessian" || r == "raman")
        return "frequencies";
    if (r == "irc" || r == "drc")
        return "IRC";
    if (r == "surface")
        return "scan";
    return "single point";
}

} // namespace

InputResult readGamessInput(const std::string& path, const std::vector<Line>& given) {
    InputResult result;
    result.program = "GAMESS";
    const std::vector<Line> lines = withoutComments(given, '!');
    std::map<std::string, std::string> options;
    readGroups(lines, options);
    auto option = [&options](const std::string& key, const std::string& otherwise) {
        const auto found = options.find(key);
        return found == options.end() ? otherwise : lowerCase(found->second);
    };
    const std::string coord = option("contrl.coord", "unique");
    result.scale = option("contrl.units", "angs").compare(0, 4, "bohr") == 0 ? bohrInAngstrom : 1.0;
    result.summary.charge = text::parseInt(option("contrl.icharg", "0"));
    result.summary.multiplicity = text::parseInt(option("contrl.mult", "1"));
    result.summary.jobTypes.push_back(gamessJob(option("contrl.runtyp", "energy")));
    std::string method = "SCFTYP=" + option("contrl.scftyp", "rhf");
    for (const char* key : {"dfttyp", "mplevl", "cctyp", "cityp"})
        if (const std::string v = option(std::string("contrl.") + key, "none");
            v != "none" && v != "0")
            method += " " + lowerCase(key) + "=" + v;
    result.summary.method = method;
    if (const std::string basis = option("basis.gbasis", ""); !basis.empty())
        result.summary.basis =
            "GBASIS=" + basis +
            (options.count("basis.ngauss") ? " NGAUSS=" + options["basis.ngauss"] : "");

    std::size_t i = 0;
    while (i < lines.size() && lowerCase(trimmed(lines[i].text)).compare(0, 5, "$data") != 0)
        ++i;
    if (i + 2 >= lines.size()) {
        result.error = lineError(path, i < lines.size() ? lines[i].number : 0,
                                 "it has no $DATA group with atoms");
        return result;
    }
    const int dataLine = lines[i].number;
    i += 2; // the title
    const std::vector<std::string> groupLine = splitFields(lowerCase(lines[i].text), "");
    const std::string groupName = groupLine.empty() ? "" : groupLine[0];
    const int order = groupLine.size() > 1 ? text::parseInt(groupLine[1]).value_or(1) : 1;
    // Axes beyond the twelvefold are in no molecule's group.
    if (order < 1 || order > 12) {
        result.error =
            lineError(path, lines[i].number,
                      "a principal axis of order " + std::to_string(order) + " is not read");
        return result;
    }
    const std::optional<std::vector<Matrix>> generators = generatorsOf(groupName, order);
    if (!generators) {
        result.error = lineError(path, lines[i].number,
                                 "\"" + groupName + "\" is no point group GAMESS knows");
        return result;
    }
    ++i;
    // Beyond C1 a line gives the master frame; blank for the standard one.
    if (groupName != "c1" && i < lines.size() && trimmed(lines[i].text).empty())
        ++i;
    const bool zmatrix = coord == "zmt";
    std::vector<const Line*> atomLines;
    std::vector<Row> unique;
    for (; i < lines.size(); ++i) {
        const std::string lower = lowerCase(trimmed(lines[i].text));
        if (lower.compare(0, 4, "$end") == 0)
            break;
        if (zmatrix) {
            if (!lower.empty())
                atomLines.push_back(&lines[i]);
            continue;
        }
        const std::vector<std::string> f = splitFields(lines[i].text, "");
        // An atom: a label, its nuclear charge, three coordinates. Its basis shells and blank
        // lines follow it when no $BASIS group is given.
        if (f.size() != 5 || parseNumber(f[0]))
            continue;
        const std::optional<double> charge = parseNumber(f[1]);
        Row row;
        row.label = f[0];
        row.line = lines[i].number;
        bool numbers = charge.has_value();
        for (int k = 0; k < 3 && numbers; ++k) {
            const std::optional<double> v = parseNumber(f[2 + static_cast<std::size_t>(k)]);
            numbers = v.has_value();
            row.xyz[k] = v.value_or(0.0);
        }
        if (!numbers)
            continue;
        const long z = std::lround(*charge);
        if (z < 0 || z > elementSymbolCount) {
            result.error = lineError(path, lines[i].number, "no element has this nuclear charge");
            return result;
        }
        row.element.atomicNumber = static_cast<int>(z);
        unique.push_back(row);
    }
    if (!blockComplete(path, lines, i, dataLine, unique.empty() && atomLines.empty(), result))
        return result;
    if (zmatrix) {
        readRows(path, atomLines, {}, result);
        return result;
    }
    // Every image of every given atom, an image that falls on an atom already there dropped:
    // atoms on symmetry elements, and inputs that list every atom (COORD=CART), stay single.
    const std::vector<Matrix> operations =
        coord == "unique" ? closure(*generators) : std::vector<Matrix>{identity};
    // Atoms already placed, by cells of the tolerance's size: an image is compared with the
    // atoms of its cell and the cells around it only, so large inputs stay fast.
    const double tolerance = 1e-3 / result.scale;
    std::map<std::array<long long, 3>, std::vector<std::size_t>> cells;
    auto cellOf = [tolerance](const Row& row) {
        std::array<long long, 3> cell{};
        for (int k = 0; k < 3; ++k)
            cell[static_cast<std::size_t>(k)] = static_cast<long long>(std::floor(
                std::isnan(row.xyz[k]) ? 0.0 : std::clamp(row.xyz[k] / tolerance, -1e15, 1e15)));
        return cell;
    };
    for (const Row& row : unique)
        for (const Matrix& op : operations) {
            Row image = row;
            for (std::size_t r = 0; r < 3; ++r)
                image.xyz[r] =
                    op[r][0] * row.xyz[0] + op[r][1] * row.xyz[1] + op[r][2] * row.xyz[2];
            const std::array<long long, 3> cell = cellOf(image);
            bool present = false;
            for (long long dx = -1; dx <= 1 && !present; ++dx)
                for (long long dy = -1; dy <= 1 && !present; ++dy)
                    for (long long dz = -1; dz <= 1 && !present; ++dz) {
                        const auto found = cells.find({cell[0] + dx, cell[1] + dy, cell[2] + dz});
                        if (found == cells.end())
                            continue;
                        for (std::size_t k : found->second) {
                            const Row& other = result.rows[k];
                            present =
                                present ||
                                std::hypot(other.xyz[0] - image.xyz[0], other.xyz[1] - image.xyz[1],
                                           other.xyz[2] - image.xyz[2]) < tolerance;
                        }
                    }
            if (!present) {
                cells[cell].push_back(result.rows.size());
                result.rows.push_back(image);
            }
        }
    return result;
}

} // namespace input
