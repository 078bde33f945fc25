// quilleron-cube: a cube generator. Computes orbitals and densities of a molecule file (its
// own orbitals, or the engine's for a file without them) on the viewer's grid and writes a
// Gaussian cube file, or prints their values at given points.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/Grid.h"
#include "model/OrbitalChoice.h"
#include "model/OrbitalGrid.h"
#include "model/Orbitals.h"
#include "readers/FormatDispatch.h"
#include "readers/TextFields.h"
#include "readers/orbitals/CubeFile.h"
#include "semiempirical/EngineOrbitals.h"

namespace {

// Printed for -h or --help; main looks for those before parsing anything else.
const char* const usage =
    R"(Usage: quilleron-cube FILE WHAT... -o OUT.cube [--spacing A | --points N] [--margin A]
                      [--engine mindo3|huckel] [--force]
       quilleron-cube FILE WHAT... --at POINTS [--engine mindo3|huckel] [--force]

Computes orbitals or densities of FILE, any file the viewer opens, and writes them as a
Gaussian cube file. A file with its own orbitals (Molden, formatted checkpoint, an output
that prints its basis and orbitals) gives those; any other file gets the engine's valence
orbitals: MINDO/3 where it takes the molecule, else extended Hueckel.
WHAT is one of
  N               orbital N, counted from 1 in order of energy as quilleron-inspect
                  --orbitals numbers them
  homo, lumo      the highest occupied and the lowest unoccupied orbital
  homo-K, lumo+K  the orbital K below the HOMO, K above the LUMO
                  (each of these may be prefixed alpha: or beta:; without a prefix, the
                  alpha orbital of a file with alpha and beta orbitals)
  density         the total electron density
  spin            the spin density, alpha minus beta, of a file with alpha and beta orbitals
Several orbitals of one spin make one multi-orbital cube; density and spin each make a cube
of their own and do not mix with orbitals.
  -o OUT.cube     the cube file to write (bohr; the box around the atoms)
  --points N      N points on the longest side of the box, 2 to 2000 (default 80)
  --spacing A     instead, points A angstrom apart, from 0.05 up
  --margin A      the box reaches A angstrom beyond the outermost atoms (default 4)
  --engine E      mindo3 or huckel: the engine whose orbitals a file without its own
                  orbitals gets (only that engine: no other is tried)
  --at POINTS     instead of a cube, print the values at the points of the file POINTS
                  (x y z in bohr, one point a line): one line per point, one column per
                  WHAT, exact values without screening
  --force         use the file's orbitals even when no known convention makes them
                  orthonormal (without it, such a file is refused)
  -h, --help      show this text and end.
Exit status: 0 when the cube was written or the values printed; 1 with a one-line message
for a file that cannot be read, orbitals that cannot be computed, or orbitals that are not
orthonormal (without --force); 2 for a malformed option or WHAT.
)";

// output and points hold the -o and --at file names, exactly one of which parse lets through.
// fineness holds both grid options, so pointsGiven and spacingGiven record which one was given;
// engine stays empty without --engine.
struct Options {
    std::string file, output, points;
    std::vector<OrbitalChoice> whats;
    Grids::Fineness fineness;
    bool pointsGiven = false, spacingGiven = false, force = false;
    std::optional<Engine> engine;
};

// The whole text must be one finite number: "2.5x" is refused, and so are "nan" and "1e400", which
// strtod reads as infinity.
bool parseNumber(const char* text, double& value) {
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0' && std::isfinite(value);
}

// Empty on success, else the message.
std::string parse(int argc, char** argv, Options& o) {
    // Each option that takes a value reads argv[i + 1] and then skips it with ++i; at the end of
    // the line value is null.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        double number = 0.0;
        if (arg == "-o" || arg == "--at") {
            // An empty file name is refused as well as a missing one.
            if (!value || !*value)
                return arg + " needs a file name";
            (arg == "-o" ? o.output : o.points) = value;
            ++i;
        } else if (arg == "--points") {
            // The value must be whole and in range: "80" passes, "80.5" fails the floor test and
            // "1" fails the lower bound.
            if (!value || !parseNumber(value, number) || number != std::floor(number) ||
                number < 2 || number > 2000)
                return "--points needs a whole number from 2 to 2000";
            o.fineness.pointsOnLongestSide = static_cast<int>(number);
            o.pointsGiven = true;
            ++i;
        } else if (arg == "--spacing") {
            // Only a lower bound, taken from Grids::finestSpacingAngstrom, is checked here.
            if (!value || !parseNumber(value, number) || number < Grids::finestSpacingAngstrom)
                return "--spacing needs a spacing in angstrom of at least 0.05";
            o.fineness.spacingAngstrom = number;
            o.spacingGiven = true;
            ++i;
        } else if (arg == "--margin") {
            if (!value || !parseNumber(value, number) || number < 0 || number > 100)
                return "--margin needs a margin in angstrom from 0 to 100";
            o.fineness.marginAngstrom = number;
            ++i;
        } else if (arg == "--engine") {
            // A missing value becomes an empty name and falls through to the error.
            const std::string name = value ? value : "";
            if (name == "mindo3")
                o.engine = Engine::mindo3;
            else if (name == "huckel")
                o.engine = Engine::huckel;
            else
                return "--engine needs mindo3 or huckel";
            ++i;
        } else if (arg == "--force") {
            o.force = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return "unknown option " + arg + " (see --help)";
        } else if (o.file.empty()) {
            o.file = arg;
        } else {
            const auto what = parseOrbitalChoice(arg);
            if (!what)
                return "bad WHAT '" + arg +
                       "': give an orbital number, homo, lumo, homo-K, lumo+K (optionally "
                       "after alpha: or beta:), density or spin";
            o.whats.push_back(*what);
        }
    }
    // The checks that follow look at the whole line, so they run only after every argument has
    // been read.
    if (o.file.empty() || o.whats.empty())
        return "give a FILE and at least one WHAT (see --help)";
    // Equal emptiness means both or neither of -o and --at were given.
    if (o.output.empty() == o.points.empty())
        return "give either -o OUT.cube or --at POINTS";
    if (o.pointsGiven && o.spacingGiven)
        return "--spacing and --points exclude each other";
    // --at computes exact values at the given points, so grid options have nothing to act on.
    if (!o.points.empty() && (o.pointsGiven || o.spacingGiven))
        return "--at takes no grid options";
    // In cube mode several WHATs must all be orbitals, while a single density or spin passes. The
    // --at mode may mix them, because each WHAT is a column of its own.
    if (!o.output.empty() && o.whats.size() > 1)
        for (const OrbitalChoice& what : o.whats)
            if (what.kind != GridField::Kind::orbital)
                return "density and spin make a cube of their own: give one WHAT for them";
    return "";
}

int fail(const std::string& message, int status) {
    std::fprintf(stderr, "quilleron-cube: %s\n", message.c_str());
    return status;
}

// Reads every point before printing anything, so a malformed line ends the program with no values
// written. Blank lines are skipped but still counted, so the line number in a message matches the
// file.
int printValues(const Orbitals& orbitals, const std::vector<GridField>& fields,
                const std::string& pointsFile) {
    std::ifstream in(pointsFile);
    if (!in)
        return fail(pointsFile + ": cannot be read", 1);
    std::string line;
    std::vector<std::array<double, 3>> points;
    for (int number = 1; std::getline(in, line); ++number) {
        const text::Fields numbers(line);
        if (numbers.size() == 0)
            continue;
        std::array<double, 3> p{};
        for (std::size_t c = 0; c < 3; ++c) {
            const auto v = text::parseDouble(numbers[c]);
            // A line with other than three fields, or a value that is not a finite number, fails
            // with its 1-based line number.
            if (!v || !std::isfinite(*v) || numbers.size() != 3)
                return fail(pointsFile + ":" + std::to_string(number) + ": expected x y z in bohr",
                            1);
            p[c] = *v;
        }
        points.push_back(p);
    }
    for (const auto& p : points) {
        for (std::size_t f = 0; f < fields.size(); ++f)
            std::printf(f == 0 ? "%.12e" : " %.12e", OrbitalGrids::valueAt(orbitals, fields[f], p));
        std::printf("\n");
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Help is looked for before parsing, so -h works even on an otherwise malformed command line.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usage, stdout);
            return 0;
        }
    Options o;
    const std::string bad = parse(argc, argv, o);
    if (!bad.empty())
        return fail(bad, 2);

    OpenedFile opened = openMoleculeFile(o.file);
    if (opened.dispatch == 0)
        return fail(opened.error, 1);
    const Molecule& molecule = *opened.molecule;
    std::string error;
    // The file's own orbitals, or the engine's for a file without them; a given o.engine restricts
    // this to that one engine. On failure, error holds the reason.
    const std::shared_ptr<const Orbitals> orbitals = orbitalsToDraw(molecule, o.engine, &error);
    if (!orbitals)
        return fail(o.file + ": " + error, 1);
    // Values of orbitals that are not what the file meant would pass for right ones.
    if (!orbitals->warning.empty() && !o.force)
        return fail(o.file + ": " + orbitals->warning + " Give --force to use them anyway.", 1);

    std::vector<GridField> fields;
    // Each WHAT is resolved against these orbitals and then checked with fieldError; the first one
    // that fails ends the program with status 1.
    for (const OrbitalChoice& what : o.whats) {
        const auto field = resolveOrbitalChoice(*orbitals, what, error);
        if (!field)
            return fail(o.file + ": " + error, 1);
        const std::string why = OrbitalGrids::fieldError(*orbitals, *field);
        if (!why.empty())
            return fail(o.file + ": " + what.text + ": " + why, 1);
        fields.push_back(*field);
    }
    // The --at mode returns before the spin check below, so alpha and beta columns may be printed
    // side by side.
    if (!o.points.empty())
        return printValues(*orbitals, fields, o.points);

    // Mixed spins are a matter of the command line, hence status 2.
    for (const GridField& field : fields)
        if (field.set != fields[0].set)
            return fail("the orbitals of one cube must be of one spin", 2);
    // The box around the atoms, sized by fineness; it serves as the shape each grid is copied
    // from.
    const ScalarGrid shape = Grids::boxAround(molecule.atoms, o.fineness);
    std::vector<ScalarGrid> grids;
    OrbitalGrids::Status status;
    // parse let several WHATs through only when all are orbitals, so fields[0].kind decides for
    // all of them. The orbitals are filled in one call, one grid each, while density or spin fills
    // a single copy of shape.
    if (fields[0].kind == GridField::Kind::orbital) {
        std::vector<int> indices;
        for (const GridField& field : fields)
            indices.push_back(field.orbital);
        status =
            OrbitalGrids::fillOrbitals(*orbitals, fields[0].set, indices, shape, grids, {}, &error);
    } else {
        grids.push_back(shape);
        status = OrbitalGrids::fill(*orbitals, fields[0], grids[0], {}, &error);
    }
    if (status != OrbitalGrids::Status::done)
        return fail(o.file + ": " + error, 1);
    // writeCubeFile takes pointers. grids is not changed after this point, so the pointers stay
    // valid.
    std::vector<const ScalarGrid*> written;
    for (const ScalarGrid& grid : grids)
        written.push_back(&grid);
    const std::string problem = writeCubeFile(o.output, molecule.atoms, written);
    if (!problem.empty())
        return fail(problem, 1);
    return 0;
}
