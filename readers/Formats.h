// Every file format the program reads or writes, listed once. The dispatch, the File > Open
// filter and the format lists of --help are made from this table; the desktop entry's MIME
// types and the manual pages are held to it by the reader tests.
#pragma once

#include <string>
#include <vector>

class Molecule;

// Which folder of readers/ holds a format's reader, and which File > Open filter lists it.
enum class FormatKind { structure, input, output, orbitals };

// How the viewer follows a file that is still being written: output and XYZ files are read on
// from where the last read stopped, the others are read whole again.
enum class FileFormat { unknown, output, molfile, xyz, orbitals };

// What a reader made of a file.
enum class ReadOutcome {
    failed,    // nothing to show; the message, if one was given, says why in one line
    read,      // read; the display settings stay as they are
    structure, // read as a plain structure file: bonds are drawn as cylinders again
};

// One entry of the table, in readers/Formats.cpp. A new format is one more entry there:
//   name       what the user calls it; --help and the manuals show it.
//   endings    the endings of file names, lower case, separated by blanks ("molden.input" is
//              one ending: the whole text after a dot, matched in any letter case; of two
//              endings that fit a name the longer wins). "=NAME" is a file's own name
//              instead: NAME itself, NAME_..., NAME-... or NAME.<digits> ("POSCAR_relaxed",
//              "CONTCAR.3"), in its letter case; it outweighs any ending.
//   mimeTypes  the desktop's types for these files, separated by blanks ("" for none); the
//              desktop entry names each of them.
//   kind       the folder of readers/ that holds the reader.
//   content    how a file of these endings is told to be of this format, in words for --help
//              and the manuals; "" when its ending alone decides.
//   recognise  the test that `content` describes, or null. The formats that claim an ending
//              are tried in table order: the first whose test accepts the file reads it;
//              when none does, the last of them reads it.
//   read       the reader. `message`, when given, receives one line (file and line named)
//              when the file is refused for a reason the user can act on, or when a part of
//              it could not be read; it is left empty otherwise.
//   write      writes the whole document (every frame) in this format, or null; returns ""
//              on success, else one line saying what failed.
//   follow     how a growing file of this format is followed.
struct FormatEntry {
    const char* name;
    const char* endings;
    const char* mimeTypes;
    FormatKind kind;
    const char* content;
    bool (*recognise)(const std::string& path);
    ReadOutcome (*read)(Molecule& molecule, const std::string& path, std::string* message);
    std::string (*write)(const Molecule& molecule, const std::string& path);
    FileFormat follow;
};

// The table, in the order the formats are tried and listed.
const std::vector<FormatEntry>& fileFormats();

// The words of a blank-separated field of an entry (its endings, its MIME types).
std::vector<std::string> wordsOfField(const char* field);

// The formats that claim the ending of `fileName`, in table order; empty when none does.
std::vector<const FormatEntry*> formatsForName(const std::string& fileName);

// The format that reads `path`: of those that claim its ending, the first whose test accepts
// the file, else the last of them; null when no format claims the ending.
const FormatEntry* formatForFile(const std::string& path);

// The filters of the File > Open chooser, separated by tabs: the viewer's first two, then
// one for each kind of file with every ending of that kind.
std::string openFilter();

// The formats for --help and the manual pages: one per line, its endings, then its name and
// how its content is told, indented under the endings.
std::string formatListing();
