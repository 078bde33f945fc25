// The parts of an input that every program shares: lines, labels, values and Z-matrices.
#include "readers/inputs/InputText.h"

#include <cctype>
#include <cmath>
#include <fstream>

#include "readers/TextFields.h"

namespace input {

namespace {

// An input is a page or two; a file far larger is no input and is not taken into memory.
constexpr std::streamoff largestInput = 64 * 1024 * 1024;

// An optional sign, then at least one digit and nothing else. "-3" and "+12" pass; "-", "", "1.0"
// and "1e3" do not.
bool isInteger(std::string_view s) {
    if (!s.empty() && (s[0] == '-' || s[0] == '+'))
        s.remove_prefix(1);
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

} // namespace

// Reads in binary and drops a trailing "\r" itself, so CRLF and LF files give the same text. Lines
// are numbered from 1 for error messages, and a last line without a newline is still read. Gives
// nothing when the file cannot be opened or is larger than largestInput.
std::optional<std::vector<Line>> loadLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    // The size is measured before anything is read, so an oversized file is never loaded.
    in.seekg(0, std::ios::end);
    if (in.tellg() > largestInput)
        return std::nullopt;
    in.seekg(0);
    std::vector<Line> lines;
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        lines.push_back({text, ++number});
    }
    return lines;
}

// Each byte goes through unsigned char, so bytes above 127 reach std::tolower as valid values.
std::string lowerCase(std::string_view s) {
    std::string lower(s);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// The result views the argument's characters, so the string it came from must outlive it.
std::string_view trimmed(std::string_view s) {
    s = text::trimLeft(s);
    while (!s.empty() && text::isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// `prefix` must already be in lower case; only `s` is lowered.
bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && lowerCase(s.substr(0, prefix.size())) == prefix;
}

// Blanks and `separators` split fields only outside parentheses, and empty fields are dropped. A
// ")" with no open "(" leaves the depth at 0. With separators "=,", "B1 = 1.2" and "B1=,1.2" both
// give "B1" and "1.2".
std::vector<std::string> splitFields(std::string_view s, std::string_view separators) {
    std::vector<std::string> fields;
    std::string field;
    int depth = 0; // "C(Iso=13,Spin=3)" is one field
    for (char c : s) {
        depth += c == '(' ? 1 : c == ')' && depth > 0 ? -1 : 0;
        if (depth == 0 && (text::isBlank(c) || separators.find(c) != std::string_view::npos)) {
            if (!field.empty())
                fields.push_back(std::move(field));
            field.clear();
        } else {
            field += c;
        }
    }
    if (!field.empty())
        fields.push_back(std::move(field));
    return fields;
}

// A Fortran exponent is accepted: "1.5D-3" becomes "1.5E-3", which is 0.0015. Infinite and NaN
// results are rejected, as is any field holding other characters.
std::optional<double> parseNumber(std::string_view s) {
    std::string number(s);
    for (char& c : number)
        if (c == 'D' || c == 'd')
            c = 'E';
    const std::optional<double> value = text::parseDouble(number);
    // The whole field must be the number: "1B" is a variable's name, not 1.
    if (!value || number.empty() ||
        number.find_first_not_of("0123456789+-.Ee") != std::string::npos || !std::isfinite(*value))
        return std::nullopt;
    return value;
}

// Decorations are stripped in order: a "Gh(...)" wrapper, any "(...)" tag, a leading "@", a ":"
// and what follows, then a "-" and what follows. The rest is then read as an atomic number, a Bq
// form, a dummy, a two-letter symbol or a one-letter symbol. For example, "C-CA--0.1" gives carbon
// and "H-Bq" gives a ghost hydrogen.
std::optional<LabelElement> elementOfLabel(std::string_view label) {
    LabelElement result;
    std::string s(label);
    // Gaussian's tags: "C(Iso=13)", "C(Fragment=2)"; Psi4's ghost "Gh(C)".
    if (startsWithNoCase(s, "gh(") && s.back() == ')') {
        // Keeps what lies between "gh(" and the final ")": "Gh(C)" becomes "C".
        s = s.substr(3, s.size() - 4);
        result.ghost = true;
    }
    if (const std::size_t paren = s.find('('); paren != std::string::npos)
        s.erase(paren);
    // Q-Chem's and Psi4's ghost "@He", ORCA's "H:".
    if (!s.empty() && s[0] == '@') {
        s.erase(0, 1);
        result.ghost = true;
    }
    if (const std::size_t colon = s.find(':'); colon != std::string::npos) {
        s.erase(colon);
        result.ghost = true;
    }
    // Gaussian's "H-Bq" ghost; "C-CA--0.1" molecular-mechanics types follow a dash too.
    if (const std::size_t dash = s.find('-'); dash != std::string::npos && dash > 0) {
        // Only a dash after the first character splits the label. The two letters after it decide
        // a ghost case-insensitively, so "H-bq" is a ghost too.
        if (lowerCase(s.substr(dash + 1, 2)) == "bq")
            result.ghost = true;
        s.erase(dash);
    }
    if (s.empty())
        return std::nullopt;
    if (isInteger(s)) {
        // Only the first four characters reach std::stoi. "12345" is read as 1234 and rejected as
        // beyond the table, "0" gives a dummy, and "+6" gives carbon.
        const int z = std::stoi(s.substr(0, 4));
        if (z < 0 || z > elementSymbolCount)
            return std::nullopt;
        result.atomicNumber = z;
        result.dummy = z == 0;
        return result;
    }
    const std::string lower = lowerCase(s);
    // "Bq" alone (Gaussian), or NWChem's "bqH": a ghost of the element after it.
    if (lower == "bq") {
        result.ghost = true;
        return result;
    }
    // A label whose next two letters are again "bq" is not taken this way, so the recursion strips
    // one "bq" at most. "bqH" is read as "H" and marked as a ghost.
    if (lower.size() > 2 && lower.compare(0, 2, "bq") == 0 &&
        std::isalpha(static_cast<unsigned char>(lower[2])) && lower.compare(2, 2, "bq") != 0) {
        std::optional<LabelElement> element = elementOfLabel(s.substr(2));
        if (element)
            element->ghost = true;
        return element;
    }
    // Dummies are "X", "XX", "Da", "Q", or an "x" not followed by a letter, such as "X1" or "X_2".
    // "Xe" goes on to be read as xenon.
    if (lower == "x" || lower == "xx" || lower == "da" || lower == "q" ||
        (lower[0] == 'x' &&
         (lower.size() == 1 || !std::isalpha(static_cast<unsigned char>(lower[1]))))) {
        result.dummy = true;
        return result;
    }
    // The symbol is the capitalised first letter plus, if any, the lowered second letter. The
    // two-letter form is tried first and kept only if the table's second letter matches. If not,
    // the one-letter element is taken, so "Cl1" gives chlorine and "Hb" falls back to hydrogen.
    char symbol[2] = {static_cast<char>(std::toupper(static_cast<unsigned char>(lower[0]))), ' '};
    if (lower.size() > 1 && std::isalpha(static_cast<unsigned char>(lower[1]))) {
        symbol[1] = lower[1];
        const int z = atomicNumberFromSymbol(std::string_view(symbol, 2), 0);
        if (z > 0 && elementSymbols[z - 1][1] == symbol[1]) {
            result.atomicNumber = z;
            return result;
        }
    }
    for (int z = 1; z <= elementSymbolCount; ++z)
        if (elementSymbols[z - 1][0] == symbol[0] && elementSymbols[z - 1][1] == ' ') {
            result.atomicNumber = z;
            return result;
        }
    return std::nullopt;
}

// A literal number wins. Otherwise an optional sign and optional braces are removed and the name
// is looked up in lower case. With b1 = 1.2, "-B1" gives -1.2 and "{B1}" gives 1.2; "{}" keeps its
// braces.
std::optional<double> valueOf(std::string_view token, const Variables& variables) {
    if (const std::optional<double> number = parseNumber(token))
        return number;
    double sign = 1.0;
    if (!token.empty() && (token[0] == '-' || token[0] == '+')) {
        sign = token[0] == '-' ? -1.0 : 1.0;
        token.remove_prefix(1);
    }
    if (token.size() > 2 && token.front() == '{' && token.back() == '}')
        token = token.substr(1, token.size() - 2);
    const auto found = variables.find(lowerCase(token));
    if (found == variables.end())
        return std::nullopt;
    return sign * found->second;
}

// "B1=1.2", "B1 1.2" and "B1,1.2" each split into exactly two fields. A name that is itself a
// number is refused. Names are stored in lower case, and a later line with the same name
// overwrites the earlier value.
bool readVariableLine(std::string_view text, Variables& variables) {
    const std::vector<std::string> fields = splitFields(text, "=,");
    if (fields.size() != 2 || parseNumber(fields[0]))
        return false;
    const std::optional<double> value = parseNumber(fields[1]);
    if (!value)
        return false;
    variables[lowerCase(fields[0])] = *value;
    return true;
}

namespace {

// A reference to an earlier row: its number from 1, or its label.
std::optional<int> referenceOf(const std::string& token, const std::vector<Row>& rows) {
    // A number counts from 1 and must name a row already read, so only earlier atoms are referred
    // to. Labels match case-insensitively, and with duplicate labels the first row wins.
    if (isInteger(token)) {
        const long number = std::strtol(token.c_str(), nullptr, 10);
        if (number < 1 || number > static_cast<long>(rows.size()))
            return std::nullopt;
        return static_cast<int>(number - 1);
    }
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (lowerCase(rows[i].label) == lowerCase(token))
            return static_cast<int>(i);
    return std::nullopt;
}

} // namespace

std::optional<Row> zMatrixRow(const std::vector<std::string>& fields, const std::vector<Row>& rows,
                              const Variables& variables, std::string& error) {
    if (fields.empty()) {
        error = "an empty atom line";
        return std::nullopt;
    }
    Row row;
    row.label = fields[0];
    const std::optional<LabelElement> element = elementOfLabel(fields[0]);
    if (!element) {
        error = "\"" + fields[0] + "\" names no element";
        return std::nullopt;
    }
    row.element = *element;
    const std::size_t n = fields.size();
    // Cartesian: "C x y z", or Gaussian's "C 0 x y z" whose 0 or negative number freezes the
    // atom (a Z-matrix reference is never below 1).
    const bool flagged = n == 5 && isInteger(fields[1]) && std::stol(fields[1].substr(0, 9)) <= 0;
    // With five fields, a second field of 1 or more is a reference. So "C 1 1.1 2 109.5" is the
    // third Z-matrix row, not a frozen Cartesian atom. The field is cut to nine characters before
    // std::stol.
    if (n == 4 || flagged) {
        const std::size_t first = flagged ? 2 : 1;
        for (std::size_t k = 0; k < 3; ++k) {
            const std::optional<double> v = valueOf(fields[first + k], variables);
            if (!v) {
                error = "\"" + fields[first + k] + "\" is neither a number nor a variable given";
                return std::nullopt;
            }
            row.xyz[k] = *v;
        }
        return row;
    }
    row.cartesian = false;
    // The fields expected are 2 * min(rows read, 3) + 1: the first row has only a label, the
    // second has 3 fields, the third 5, and later rows 7. An eighth field is allowed only where
    // seven are expected.
    const std::size_t expected = std::min<std::size_t>(rows.size(), 3) * 2 + 1;
    if (n != expected && !(n == 8 && expected == 7)) {
        error = "row " + std::to_string(rows.size() + 1) + " of the Z-matrix needs " +
                std::to_string(expected - 1) + " fields after its label, not " +
                std::to_string(n - 1);
        return std::nullopt;
    }
    // An eighth field of 0 means the third value is a dihedral. A 1 or -1 makes it a second bond
    // angle and chooses which side of the plane the atom lies on.
    if (n == 8 && fields[7] != "0") {
        if (fields[7] != "1" && fields[7] != "-1") {
            error = "\"" + fields[7] + "\" is neither 0 (a dihedral) nor 1 or -1 (a bond angle)";
            return std::nullopt;
        }
        row.secondAngleSide = fields[7] == "1" ? 1 : -1;
    }
    // Reads (reference, value) pairs: one for the second row, two for the third, three after that.
    for (std::size_t k = 0; 2 * k + 2 < n && k < 3; ++k) {
        const std::optional<int> ref = referenceOf(fields[2 * k + 1], rows);
        if (!ref) {
            error = "\"" + fields[2 * k + 1] + "\" is no earlier atom";
            return std::nullopt;
        }
        const std::optional<double> v = valueOf(fields[2 * k + 2], variables);
        if (!v) {
            error = "\"" + fields[2 * k + 2] + "\" is neither a number nor a variable given";
            return std::nullopt;
        }
        row.reference[k] = *ref;
        row.value[k] = *v;
    }
    return row;
}

bool readChargeAndMultiplicity(const std::vector<std::string>& fields, FileSummary& summary) {
    // Only the first two fields count, and both must be plain integers. "0 1 extra" passes, but
    // "0.0 1" does not.
    if (fields.size() < 2 || !isInteger(fields[0]) || !isInteger(fields[1]))
        return false;
    const std::optional<int> charge = text::parseInt(fields[0]);
    const std::optional<int> multiplicity = text::parseInt(fields[1]);
    if (!charge || !multiplicity)
        return false;
    summary.charge = *charge;
    summary.multiplicity = *multiplicity;
    return true;
}

// Rows are appended one at a time, so each line's references see only the rows before it. Reading
// stops at the first bad line, which sets the error but keeps the rows already added. With
// `firstFour`, fields past the fourth are dropped, and fewer than four is the "three coordinates"
// error.
bool readRows(const std::string& path, const std::vector<const Line*>& atomLines,
              const Variables& variables, InputResult& result, bool firstFour) {
    for (const Line* line : atomLines) {
        std::vector<std::string> fields = splitFields(line->text);
        if (fields.empty())
            continue;
        // A periodic cell's translation vectors are no atoms.
        if (lowerCase(fields[0]) == "tv")
            continue;
        std::string what = "an atom needs three coordinates";
        std::optional<Row> row;
        if (firstFour && fields.size() < 4)
            row = std::nullopt;
        else if (firstFour)
            fields.resize(4);
        if (!firstFour || fields.size() == 4)
            row = zMatrixRow(fields, result.rows, variables, what);
        if (!row) {
            result.error = lineError(path, line->number, what);
            return false;
        }
        // The row keeps its line number so that placeRows can point at it.
        row->line = line->number;
        result.rows.push_back(std::move(*row));
    }
    return true;
}

namespace {

struct Vec {
    double x, y, z;
};
Vec operator-(Vec a, Vec b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec operator+(Vec a, Vec b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec operator*(double s, Vec a) {
    return {s * a.x, s * a.y, s * a.z};
}
double dot(Vec a, Vec b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec cross(Vec a, Vec b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double length(Vec a) {
    return std::sqrt(dot(a, a));
}

constexpr double degree = 3.14159265358979323846 / 180.0;

} // namespace

// Cartesian rows are taken as given. Z-matrix rows are built in a frame where row 0 is at the
// origin, row 1 lies along +z from its reference, and row 2 lies in the xz plane. Later rows use a
// dihedral or a second angle. References index into every earlier placed row, Cartesian ones
// included.
std::optional<std::vector<Position>> placeRows(const std::vector<Row>& rows, std::string& error,
                                               int& errorLine) {
    std::vector<Vec> placed;
    placed.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        if (row.cartesian) {
            placed.push_back({row.xyz[0], row.xyz[1], row.xyz[2]});
            continue;
        }
        const int* ref = row.reference;
        // Row i needs min(i, 3) references. Each must be earlier than i, and no two may be the
        // same row.
        const int wanted = static_cast<int>(std::min<std::size_t>(i, 3));
        bool valid = true;
        for (int k = 0; k < wanted; ++k) {
            valid = valid && ref[k] >= 0 && ref[k] < static_cast<int>(i);
            for (int j = 0; j < k; ++j)
                valid = valid && ref[j] != ref[k];
        }
        if (!valid) {
            error = "the atom is placed from atoms not before it";
            errorLine = row.line;
            return std::nullopt;
        }
        const double r = row.value[0];
        const double angle = row.value[1] * degree;
        // The first row goes to the origin whatever its values.
        if (i == 0) {
            placed.push_back({0.0, 0.0, 0.0});
        } else if (i == 1) {
            placed.push_back(placed[static_cast<std::size_t>(ref[0])] + Vec{0.0, 0.0, r});
        } else {
            const Vec a = placed[static_cast<std::size_t>(ref[0])];
            const Vec b = placed[static_cast<std::size_t>(ref[1])];
            Vec u = b - a;
            const double ab = length(u);
            if (ab < 1e-8) {
                error = "its bond and angle atoms are at one place";
                errorLine = row.line;
                return std::nullopt;
            }
            u = (1.0 / ab) * u;
            Vec v;
            // The third atom's v is perpendicular to the bond and lies in the xz plane. With u =
            // (0, 0, 1), side is x and v = (1, 0, 0), so the atom lands at a + r cos(angle) z + r
            // sin(angle) x.
            if (i == 2) {
                // In the xz plane: the part of x (or, along x, of z) across the bond.
                Vec side = std::abs(u.x) < 0.9 ? Vec{1.0, 0.0, 0.0} : Vec{0.0, 0.0, 1.0};
                v = side - dot(side, u) * u;
            } else if (row.secondAngleSide != 0) {
                // Bond angles to both b and c: d = alpha u + beta t + gamma (u x t), with
                // d.u = cos(angle), d.t = cos(second).
                const Vec c = placed[static_cast<std::size_t>(ref[2])];
                const Vec t = (1.0 / std::max(length(c - a), 1e-300)) * (c - a);
                const double g = dot(u, t);
                const Vec n = cross(u, t);
                const double c1 = std::cos(angle), c2 = std::cos(row.value[2] * degree);
                // Solving d.u = c1 and d.t = c2 with u.t = g gives alpha and beta. `rest` is the
                // part of the unit length d still owed to the u x t direction. For g = 0 and both
                // angles 90°, alpha = beta = 0 and rest = 1, so d = ±n / |n|.
                const double alpha = (c1 - g * c2) / (1.0 - g * g);
                const double beta = (c2 - g * c1) / (1.0 - g * g);
                const double rest = 1.0 - (alpha * alpha + beta * beta + 2.0 * alpha * beta * g);
                // This fails when u and t are parallel, or when the two angles cannot both hold
                // (rest clearly negative). A tiny negative rest is treated as 0.
                if (length(n) < 1e-8 || rest < -1e-9) {
                    error = "no direction makes both of its bond angles";
                    errorLine = row.line;
                    return std::nullopt;
                }
                // The sign from the eighth field picks which side of the u, t plane the atom goes
                // to.
                const double gamma =
                    row.secondAngleSide * std::sqrt(std::max(rest, 0.0)) / length(n);
                placed.push_back(a + r * (alpha * u + beta * t + gamma * n));
                continue;
            } else {
                const Vec c = placed[static_cast<std::size_t>(ref[2])];
                const Vec normal = cross(u, c - b);
                // The tolerance grows with the length of c - b, so long bonds are not judged
                // collinear too readily.
                if (length(normal) < 1e-8 * std::max(1.0, length(c - b))) {
                    error = "its bond, angle and dihedral atoms are in one line";
                    errorLine = row.line;
                    return std::nullopt;
                }
                const Vec w = (1.0 / length(normal)) * normal;
                const Vec inPlane = cross(w, u); // across the bond, towards the dihedral atom
                const double dihedral = row.value[2] * degree;
                // A dihedral of 0 puts the atom on the same side as the dihedral atom; 180 puts it
                // opposite.
                v = std::cos(dihedral) * inPlane + std::sin(dihedral) * w;
            }
            v = (1.0 / length(v)) * v;
            // The atom lies r from a, at the bond angle from u, turned towards v. With an angle of
            // 90°, it is at a + r v.
            placed.push_back(a + (r * std::cos(angle)) * u + (r * std::sin(angle)) * v);
        }
    }
    std::vector<Position> positions;
    positions.reserve(placed.size());
    for (const Vec& p : placed)
        positions.push_back({p.x, p.y, p.z});
    return positions;
}

// Each line loses everything from the first `mark` to its end. Lines are kept even when emptied,
// so numbering stays as in the file.
std::vector<Line> withoutComments(const std::vector<Line>& lines, char mark) {
    std::vector<Line> kept = lines;
    for (Line& line : kept)
        if (const std::size_t at = line.text.find(mark); at != std::string::npos)
            line.text.erase(at);
    return kept;
}

bool blockComplete(const std::string& path, const std::vector<Line>& lines, std::size_t end,
                   int start, bool empty, InputResult& result) {
    // `end` is where the caller's scan stopped. Reaching the end of the lines means no closing
    // line was met. This is checked before emptiness, so a cut-off empty block reports the cut.
    if (end >= lines.size()) {
        result.error = lineError(path, lines.empty() ? 0 : lines.back().number,
                                 "the file ends inside its geometry; it may be cut off");
        return false;
    }
    if (empty) {
        // `start` is the line number blamed for an empty block.
        result.error = lineError(path, start, "its geometry holds no atoms");
        return false;
    }
    return true;
}

bool readBlock(const std::string& path, const std::vector<Line>& lines, std::size_t end, int start,
               const std::vector<const Line*>& atomLines, const Variables& variables,
               InputResult& result, bool firstFour) {
    // The rows are read only when the block is complete and not empty.
    return blockComplete(path, lines, end, start, atomLines.empty(), result) &&
           readRows(path, atomLines, variables, result, firstFour);
}

std::string lineError(const std::string& path, int line, const std::string& what) {
    std::string text = "Could not read '" + path + "'";
    if (line > 0)
        text += ", line " + std::to_string(line);
    return text + ": " + what + ".";
}

} // namespace input
