// quilleron-convert: reads a molecule file as the viewer does and writes its structures in
// the format the output name's ending names.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "model/Molecule.h"
#include "readers/FormatDispatch.h"
#include "readers/structures/StructureWriter.h"

namespace {

// Printed for -h or --help, which ends the program with status 0 before any file is touched.
const char* const usage =
    R"usage(Usage: quilleron-convert IN OUT [--record K] [--frame K] [--force]

Reads IN as the viewer does (any format it opens) and writes OUT in the format its ending
names: xyz (every frame or record), sdf, sd or mol (MDL V2000, V3000 past 999 atoms or bonds;
every record or frame, with bonds, formal charges and data items), pdb or ent (a MODEL for
each frame or record, CONECT for the bonds, CRYST1 for a cell), cif (the cell in P1).
Options:
  --record K  write only the K-th record (from 1) of a file of several structures.
  --frame K   write only the K-th frame (from 1).
  --force     write over an existing OUT.
  -h, --help  show this text and end.
OUT is written whole or not at all. Exit status: 0 when written, 1 when IN could not be read
or OUT not written, 2 for a malformed command line.
)usage";

// Takes only a whole decimal number of at least 1 with nothing after it: "3" gives 3, while "0",
// "-2", "3x", "" and a missing argument (null) are refused, and position is then left as it was.
bool parsePosition(const char* text, std::size_t& position) {
    if (text == nullptr)
        return false;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 1)
        return false;
    position = static_cast<std::size_t>(value);
    return true;
}

// Prints the message under the program's name on standard error and hands back the status, so that
// main can end with a single return.
int fail(const std::string& message, int status) {
    std::fprintf(stderr, "quilleron-convert: %s\n", message.c_str());
    return status;
}

} // namespace

int main(int argc, char** argv) {
    std::string in, out;
    std::size_t record = 0, frame = 0;
    bool force = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (arg == "--record" || arg == "--frame") {
            // The next argument is the number, so a --record or --frame at the end of the line
            // gets null and ends with status 2; which of record or frame receives it is chosen by
            // the option's text.
            if (!parsePosition(i + 1 < argc ? argv[i + 1] : nullptr,
                               arg == "--record" ? record : frame))
                return fail(arg + " needs a number from 1", 2);
            // Skips the number just consumed so that it is not taken as a file name.
            ++i;
        } else if (arg == "--force") {
            force = true;
        } else if (in.empty()) {
            in = arg;
        } else if (out.empty()) {
            out = arg;
        } else {
            // A third plain argument is refused rather than dropped.
            return fail("one input and one output file, please (see --help)", 2);
        }
    }
    // IN is filled before OUT, so an empty OUT also covers the case of no file names at all.
    if (out.empty())
        return fail("expected IN and OUT (see --help)", 2);
    // Checked before IN is opened, so an OUT with an unknown ending is reported without reading
    // the input.
    if (!hasStructureWriterFor(out))
        return fail(
            "'" + out + "': its ending names no format Quilleron writes (xyz, sdf, pdb, cif)", 2);
    struct stat status;
    // Only an existing regular file needs --force; a name that exists as something else passes
    // this check.
    if (!force && stat(out.c_str(), &status) == 0 && S_ISREG(status.st_mode))
        return fail("'" + out + "' exists; give --force to write over it", 1);

    OpenedFile opened = openMoleculeFile(in);
    if (opened.dispatch == 0)
        return fail(opened.error, 1);
    Molecule& molecule = *opened.molecule;
    // A file without records counts as one record, so --record 1 is accepted for it; with 3
    // records, --record 4 ends here with status 1.
    const std::size_t records = molecule.records.empty() ? 1 : molecule.records.size();
    if (record > records)
        return fail(in + " has " + std::to_string(records) + " record(s), no record " +
                        std::to_string(record),
                    1);
    // The record is shown before the frames are counted, so the frame count below is taken after
    // the switch to that record.
    if (record > 0)
        molecule.showRecord(record - 1);
    const std::size_t frames = molecule.frames.empty() ? 1 : molecule.frames.size();
    if (frame > frames)
        return fail(in + " has " + std::to_string(frames) + " frame(s), no frame " +
                        std::to_string(frame),
                    1);
    if (frame > 0)
        molecule.showFrame(frame - 1);
    // Giving either --record or --frame writes only the shown structure; giving neither writes
    // every one.
    const std::string error = writeStructureFile(
        molecule, out, record > 0 || frame > 0 ? WrittenStructures::shown : WrittenStructures::all);
    if (!error.empty())
        return fail(error, 1);
    return 0;
}
