// quilleron-render: the window's picture of a molecule file as a PNG, drawn by the same
// renderer into Mesa's off-screen buffer, so it needs no display.
#include <GL/osmesa.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "model/Grid.h"
#include "model/Isosurface.h"
#include "model/Molecule.h"
#include "model/OrbitalChoice.h"
#include "model/OrbitalGrid.h"
#include "model/Vibrations.h"
#include "readers/FormatDispatch.h"
#include "semiempirical/EngineOrbitals.h"
#include "view/CameraFit.h"
#include "view/Picture.h"
#include "view/PngImage.h"
#include "view/Scene.h"
#include "view/TextPainting.h"

namespace {

// Printed by --help, followed by the list of formats. The limits it states (sizes from 1 to 4096,
// frames and modes from 1, phase from 0 to 360, a positive isovalue) are the ones parse enforces.
const char* const usage =
    R"(Usage: quilleron-render FILE -o OUT.png [--size WxH] [--style ball|vdw|lines]
                        [--frame K] [--mode M --phase P] [--numbers] [--rotate X,Y,Z]
                        [--transparent] [--orbital WHAT [--iso V]]
                        [--no-cell]

Draws FILE (any file the viewer opens; the formats are listed at the end) as the viewer
shows it when the file is opened, with the viewer's renderer, and writes the picture as a
PNG. Needs no display.
  -o OUT.png        the picture to write
  --size WxH        its size in pixels, each from 1 to 4096 (default 800x800)
  --style S         ball (ball-and-stick, the default), vdw (van der Waals spheres) or
                    lines (thin-line bonds, no spheres)
  --frame K         the file's geometry K, counted from 1 (default: the last)
  --mode M          the file's normal mode M (from 1), drawn at the phase P ...
  --phase P         ... in degrees of its period, 0 to 360 (default 90), at the viewer's
                    default amplitude: the atom that moves most moves 0.25 A at 90 degrees
  --numbers         atom numbers beside the atoms
  --rotate X,Y,Z    turn by X, Y and Z degrees about the screen's x, y and z axes, in that
                    order, after the default view (which looks along the molecule's axis of
                    least spread, its longest axis across)
  --transparent     a see-through background instead of black
  --orbital WHAT    with an orbital or density as blue (positive) and red (negative)
                    lobes. For a cube file, one of its grids: the orbital number the file
                    gives, else the grid's place in the file (from 1). For any other file,
                    computed on the viewer's grid (80 points on the longest side, 4 A beyond
                    the atoms) from the file's own orbitals, or the engine's for a file
                    without them (MINDO/3 where it takes the molecule, else extended
                    Hueckel): WHAT is N (from 1), homo, lumo, homo-K or lumo+K, optionally
                    after alpha: or beta:, or density or spin (as quilleron-cube takes it)
  --iso V           the surfaces at +V and -V (default 0.05 for an orbital, 0.002 for a
                    grid that is not one, such as a density)
  --no-cell         leave out the unit cell a periodic file gives (drawn by default)
Exit status: 0 when the picture was written; 1 with a one-line message for a file it cannot
read or a bad option.
Many files render in parallel, e.g.
  ls *.log | xargs -P 4 -I{} quilleron-render {} -o {}.png
)";

// Writes the message to stderr after the program's name and returns 1, so main can end with
// `return fail(...)` and use it as the exit status.
int fail(const std::string& message) {
    std::fprintf(stderr, "quilleron-render: %s\n", message.c_str());
    return 1;
}

// A whole decimal number, nothing else.
bool parseInt(const char* text, long& value) {
    // strtol skips leading spaces; `end != text` rejects an empty or digitless text, and `*end ==
    // '\0'` rejects trailing text: "12" gives true, "12px" and "" give false.
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    return end != text && *end == '\0';
}

// strtod also reads "inf" and "nan"; isfinite turns those down, so every value accepted here is an
// ordinary number.
bool parseDouble(const char* text, double& value) {
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0' && std::isfinite(value);
}

// The parsed command line, with the defaults the usage text gives. phaseGiven and isoGiven record
// whether the option appeared, since phase and iso alone cannot tell a given value from the
// default; parse uses them to reject --phase without --mode and --iso without --orbital.
struct Options {
    std::string file, output;
    int width = 800, height = 800;
    std::string style = "ball";
    long frame = 0; // 0: the last
    long mode = 0;  // 0: none
    double phase = 90.0;
    bool phaseGiven = false;
    bool numbers = false;
    double rotate[3] = {0, 0, 0};
    bool transparent = false;
    std::string orbital; // empty: no surface
    double iso = 0.0;
    bool isoGiven = false;
    bool cell = true;
};

// Empty on success, else the message.
std::string parse(int argc, char** argv, Options& o) {
    // One pass over the arguments. A repeated option keeps its last value, but FILE may appear
    // only once. Each option's own value is checked inside the loop; rules that join two options
    // are checked after it.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument as this option's value and advances i, so the loop does not read
        // it again as an option or FILE; false when the option is the last argument. The value is
        // taken whatever it looks like, so "-o --numbers" names the output "--numbers".
        auto value = [&](const char*& out) {
            if (i + 1 >= argc)
                return false;
            out = argv[++i];
            return true;
        };
        const char* v = nullptr;
        if (arg == "-o") {
            if (!value(v) || !*v)
                return "-o needs a file name";
            o.output = v;
        } else if (arg == "--size") {
            long w = 0, h = 0;
            if (!value(v))
                return "--size needs WxH";
            const std::string text = v;
            // The text is split at its first 'x': "1024x768" gives 1024 and 768, "800" has no 'x'
            // and fails, and "800x" leaves an empty height that parseInt rejects.
            const auto x = text.find('x');
            if (x == std::string::npos || !parseInt(text.substr(0, x).c_str(), w) ||
                !parseInt(text.substr(x + 1).c_str(), h) || w < 1 || h < 1 || w > 4096 || h > 4096)
                return "bad --size '" + text + "': give WxH, each from 1 to 4096";
            // The range check above keeps both values within 1 to 4096, so the narrowing to int
            // keeps them whole.
            o.width = static_cast<int>(w);
            o.height = static_cast<int>(h);
        } else if (arg == "--style") {
            if (!value(v))
                return "--style needs ball, vdw or lines";
            o.style = v;
            if (o.style != "ball" && o.style != "vdw" && o.style != "lines")
                return "bad --style '" + o.style + "': give ball, vdw or lines";
        } else if (arg == "--frame") {
            if (!value(v) || !parseInt(v, o.frame) || o.frame < 1)
                return "--frame needs a frame number from 1";
        } else if (arg == "--mode") {
            if (!value(v) || !parseInt(v, o.mode) || o.mode < 1)
                return "--mode needs a mode number from 1";
        } else if (arg == "--phase") {
            if (!value(v) || !parseDouble(v, o.phase) || o.phase < 0 || o.phase > 360)
                return "--phase needs degrees from 0 to 360";
            o.phaseGiven = true;
        } else if (arg == "--numbers") {
            o.numbers = true;
        } else if (arg == "--rotate") {
            if (!value(v))
                return "--rotate needs X,Y,Z";
            const std::string text = v;
            std::size_t start = 0;
            // The first two parts end at the next comma and the third runs to the end. For
            // "30,-15,0": "30", then "-15", then "0". With "1,2,3,4" the third part is "3,4",
            // which parseDouble rejects.
            for (int k = 0; k < 3; ++k) {
                const auto comma = k < 2 ? text.find(',', start) : text.size();
                if (comma == std::string::npos ||
                    !parseDouble(text.substr(start, comma - start).c_str(), o.rotate[k]))
                    return "bad --rotate '" + text + "': give X,Y,Z in degrees";
                start = comma + 1;
            }
        } else if (arg == "--no-cell") {
            o.cell = false;
        } else if (arg == "--transparent") {
            o.transparent = true;
        } else if (arg == "--orbital") {
            if (!value(v) || !*v)
                return "--orbital needs an orbital (see --help)";
            o.orbital = v;
        } else if (arg == "--iso") {
            if (!value(v) || !parseDouble(v, o.iso) || o.iso <= 0)
                return "--iso needs a positive isovalue";
            o.isoGiven = true;
        } else if (!arg.empty() && arg[0] == '-') {
            return "unknown option " + arg + " (see --help)";
        } else if (o.file.empty()) {
            o.file = arg;
        } else {
            return "more than one FILE given";
        }
    }
    // These checks need the whole command line: the two required arguments and the two options
    // that depend on another.
    if (o.file.empty())
        return "no FILE given (see --help)";
    if (o.output.empty())
        return "no output given: -o OUT.png";
    if (o.phaseGiven && o.mode == 0)
        return "--phase needs --mode";
    if (o.isoGiven && o.orbital.empty())
        return "--iso needs --orbital";
    return "";
}

// The grid --orbital names: the one with that orbital number, else the one at that place.
// Null, with the message in `error`, when there is none.
const ScalarGrid* chosenGrid(const Molecule& molecule, const Options& o, const std::string& warning,
                             std::string& error) {
    long number = 0;
    // Only a whole number from 1 picks a grid; names such as homo or density are refused for a
    // file read as grids.
    if (!parseInt(o.orbital.c_str(), number) || number < 1) {
        error = "bad --orbital '" + o.orbital + "': give an orbital number";
        return nullptr;
    }
    // Reached also when the reader gave a warning and no orbitals (see main), so the warning is
    // the better message then.
    if (molecule.grids.empty()) {
        error = !warning.empty() ? warning : o.file + " has no orbitals or grids to draw";
        return nullptr;
    }
    // A grid's own orbital number comes first; the place in the file is tried only when no grid
    // has that number. With grids numbered 12 and 13, "13" picks the second grid by number, "2"
    // the second by place, and "5" fails, listing "12, 13".
    for (const auto& grid : molecule.grids)
        if (grid->orbitalNumber == number)
            return grid.get();
    if (static_cast<std::size_t>(number) <= molecule.grids.size())
        return molecule.grids[static_cast<std::size_t>(number - 1)].get();
    // A grid without an orbital number (0 or less) is listed by its place from 1, the same number
    // this function would accept for it.
    std::string list;
    for (std::size_t k = 0; k < molecule.grids.size(); ++k) {
        const ScalarGrid& grid = *molecule.grids[k];
        list += (k ? ", " : "") + (grid.orbitalNumber > 0 ? std::to_string(grid.orbitalNumber)
                                                          : std::to_string(k + 1));
    }
    error = o.file + " has no orbital " + o.orbital + " (its grids: " + list + ")";
    return nullptr;
}

// The field --orbital names, computed from the file's orbitals (or the engine's) on the
// window's default grid into `grid`. False, with the message in `error`, when there is none.
bool computedGrid(const Molecule& molecule, const Options& o, ScalarGrid& grid,
                  std::string& error) {
    // Four steps, each of which can fail: parse WHAT, take the orbitals to draw, find the field
    // WHAT names among them, and fill a box around the atoms with it. Every failure after parsing
    // puts the file name before the message.
    const auto choice = parseOrbitalChoice(o.orbital);
    if (!choice) {
        error = "bad --orbital '" + o.orbital +
                "': give an orbital number, homo, lumo, homo-K, lumo+K (optionally after "
                "alpha: or beta:), density or spin";
        return false;
    }
    const auto orbitals = orbitalsToDraw(molecule, std::nullopt, &error);
    if (!orbitals) {
        error = o.file + ": " + error;
        return false;
    }
    const auto field = resolveOrbitalChoice(*orbitals, *choice, error);
    if (!field) {
        error = o.file + ": " + error;
        return false;
    }
    // `grid` is replaced by a fresh box around the atoms before it is filled; any earlier contents
    // are discarded.
    grid = Grids::boxAround(molecule.atoms);
    // The fill counts as a success only when it returns Status::done; any other status is a
    // failure, and the fill's message is reported after the file and WHAT.
    if (OrbitalGrids::fill(*orbitals, *field, grid, {}, &error) != OrbitalGrids::Status::done) {
        error = o.file + ": " + o.orbital + ": " + error;
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // --help or -h is looked for before parsing, so help is printed and the exit status is 0 even
    // when other arguments are wrong.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usage, stdout);
            std::fputs(formatListing().c_str(), stdout);
            return 0;
        }
    Options o;
    const std::string error = parse(argc, argv, o);
    if (!error.empty())
        return fail(error);

    OpenedFile opened = openMoleculeFile(o.file);
    // A dispatch of 0 means no reader took the file; the reader's own message is used when there
    // is one.
    if (opened.dispatch == 0)
        return fail(opened.error.empty() ? "cannot read " + o.file : opened.error);
    Molecule& molecule = *opened.molecule;
    if (molecule.atoms.empty())
        return fail(o.file + ": no atoms");
    // A file without a list of frames counts as one frame, so --frame 1 is accepted for it and
    // nothing is switched. Example: with 5 frames, --frame 6 fails with "has 5 frame(s), not 6",
    // and --frame 2 shows frames[1].
    if (o.frame > 0) {
        const std::size_t frames = std::max<std::size_t>(molecule.frames.size(), 1);
        if (static_cast<std::size_t>(o.frame) > frames)
            return fail(o.file + " has " + std::to_string(frames) + " frame(s), not " +
                        std::to_string(o.frame));
        if (!molecule.frames.empty())
            molecule.showFrame(static_cast<std::size_t>(o.frame - 1));
    }
    std::vector<Position> modePositions;
    if (o.mode > 0) {
        // The file's own numbering of its modes.
        std::size_t index = molecule.modes.size();
        for (std::size_t k = 0; k < molecule.modes.size(); ++k)
            if (molecule.modes[k].number == o.mode)
                index = k;
        if (index == molecule.modes.size())
            return fail(o.file + " has no mode " + std::to_string(o.mode) + " (it has " +
                        std::to_string(molecule.modes.size()) + ")");
        // The phase is turned into radians (90 degrees gives pi/2). The displaced positions go
        // into their own vector; molecule.atoms keep the equilibrium geometry, which the camera
        // fit below relies on.
        modePositions = displacedPositions(
            molecule, index, o.phase * 3.14159265358979323846 / 180.0, defaultModeAmplitude);
    }

    // Declared outside the block because scene.surfaces later points into it; it must live until
    // the picture is drawn.
    Lobes lobes;
    if (!o.orbital.empty()) {
        std::string gridError;
        ScalarGrid computed;
        const ScalarGrid* grid = nullptr;
        // A cube file's grids, or the line saying why they could not be read.
        if (!molecule.grids.empty() || (!opened.warning.empty() && !molecule.orbitals))
            grid = chosenGrid(molecule, o, opened.warning, gridError);
        else if (computedGrid(molecule, o, computed, gridError))
            grid = &computed;
        if (!grid)
            return fail(gridError);
        // An explicit --iso always wins. Otherwise a grid with an orbital number above 0 gets the
        // orbital default, and any other grid, such as a density, gets the density default.
        const double iso = o.isoGiven                ? o.iso
                           : grid->orbitalNumber > 0 ? defaultOrbitalIsovalue
                                                     : defaultDensityIsovalue;
        lobes = extractLobes(*grid, iso);
    }

    // The scene only points into molecule, modePositions and lobes, and all three live until main
    // returns.
    Scene scene;
    scene.atoms = &molecule.atoms;
    scene.bonds = &molecule.bonds;
    if (!modePositions.empty())
        scene.positions = &modePositions;
    // ball leaves all three style flags at 0; vdw sets the space-filling spheres; lines sets both
    // atomsOff and bondsOff.
    scene.display.cpkAtoms = o.style == "vdw" ? 1 : 0;
    scene.display.atomsOff = o.style == "lines" ? 1 : 0;
    scene.display.bondsOff = o.style == "lines" ? 1 : 0;
    scene.display.showNumbers = o.numbers ? 1 : 0;
    // The cell's vectors are given only when the file has a lattice; --no-cell then turns its
    // drawing off through showCell.
    if (!molecule.latticeVectors.empty())
        scene.cellVectors = &molecule.latticeVectors;
    scene.display.showCell = o.cell ? 1 : 0;
    scene.paintText = paintFreeTypeText;

    // The view the window opens the file in: turned and fitted at the equilibrium, then the
    // turns asked for.
    Camera camera;
    camera.width = o.width;
    camera.height = o.height;
    // Orientation and fit use a copy without the displaced positions, so every phase of a mode
    // gets the same view. orient must come before fit, because fit measures the molecule in the
    // turned eye space.
    Scene equilibrium = scene;
    equilibrium.positions = nullptr;
    CameraFit::orient(equilibrium, camera);
    CameraFit::fit(equilibrium, camera);
    // The lobes are added after the fit; includeSurfaces only widens the scale and the depth about
    // the fitted centre, so the atoms stay centred.
    if (!o.orbital.empty()) {
        scene.surfaces = {{&lobes.positive, positiveLobeColour},
                          {&lobes.negative, negativeLobeColour}};
        CameraFit::includeSurfaces(scene, camera);
    }
    const char axes[3] = {'x', 'y', 'z'};
    // CameraFit::turn applies the turn by minus its angle, so passing -rotate gives the
    // right-handed turn by +rotate. The fit is not redone afterwards; its depth already holds the
    // molecule however it is turned.
    for (int k = 0; k < 3; ++k)
        CameraFit::turn(camera, axes[k], -o.rotate[k]);

    // Asks for an RGBA context with a 24-bit depth buffer, no stencil or accumulation buffer, and
    // no shared context.
    OSMesaContext context = OSMesaCreateContextExt(OSMESA_RGBA, 24, 0, 0, nullptr);
    if (!context)
        return fail("cannot create an off-screen OpenGL context");
    // Four bytes per pixel, multiplied in size_t; at the 4096 x 4096 maximum that is 64 MiB. The
    // context draws into this buffer, so it must outlive every drawing call.
    std::vector<unsigned char> buffer(static_cast<std::size_t>(o.width) *
                                      static_cast<std::size_t>(o.height) * 4);
    // On failure the context is destroyed here, because the return skips the destruction below.
    if (!OSMesaMakeCurrent(context, buffer.data(), GL_UNSIGNED_BYTE, o.width, o.height)) {
        OSMesaDestroyContext(context);
        return fail("cannot draw a picture of " + std::to_string(o.width) + "x" +
                    std::to_string(o.height));
    }
    const RgbaImage image = Renderer::renderPicture(scene, camera, o.transparent);
    OSMesaDestroyContext(context);

    std::string writeError;
    // The PNG is written only after the context is gone; a write failure gives exit status 1 with
    // the writer's message.
    if (!writePng(o.output, image, writeError))
        return fail("cannot write " + o.output + ": " + writeError);
    return 0;
}
