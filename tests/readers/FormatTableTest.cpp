// The table of formats and what must agree with it: the desktop entry's MIME types, the
// manual pages' list of formats, the File > Open filter and --help; the rules that keep every
// entry reachable by the dispatch; and each writer read back through the dispatch.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "model/Molecule.h"
#include "readers/FormatDispatch.h"
#include "readers/Formats.h"
#include "support/TempFile.h"

namespace {

std::string contentsOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator))
        if (!part.empty())
            parts.push_back(part);
    return parts;
}

// What a command prints on standard output.
std::string outputOf(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// The endings of the table, without the whole file names ("=POSCAR"), which no filter of
// endings can offer.
std::set<std::string> tableEndings() {
    std::set<std::string> endings;
    for (const FormatEntry& format : fileFormats())
        for (const std::string& ending : wordsOfField(format.endings))
            if (ending.front() != '=')
                endings.insert(ending);
    return endings;
}

} // namespace

TEST(FormatTable, TheDesktopEntryClaimsEachMimeTypeOfTheTableAndNoOther) {
    std::multiset<std::string> table;
    for (const FormatEntry& format : fileFormats())
        for (const std::string& type : wordsOfField(format.mimeTypes))
            table.insert(type);

    std::string line;
    std::istringstream entry(contentsOf(SOURCE_DIR "/desktop/quilleron.desktop"));
    std::vector<std::string> claimed;
    while (std::getline(entry, line))
        if (line.rfind("MimeType=", 0) == 0)
            claimed = split(line.substr(9), ';');
    ASSERT_FALSE(claimed.empty()) << "the desktop entry names no MimeType";
    EXPECT_EQ(std::multiset<std::string>(claimed.begin(), claimed.end()), table);
    EXPECT_EQ(std::set<std::string>(table.begin(), table.end()).size(), table.size())
        << "a MIME type belongs to one format";
}

// A manual's list is its program's --help list; the words of --help are held to the manual by
// the install tests, the list itself here, line for line.
TEST(FormatTable, EachManualPageAndHelpListsTheFormatsOfTheTable) {
    const std::string listing = formatListing();
    ASSERT_NE(listing.find("xyz"), std::string::npos);
    for (const char* page : {"quilleron.1", "quilleron-inspect.1", "quilleron-render.1"}) {
        SCOPED_TRACE(page);
        std::string text = contentsOf(std::string(SOURCE_DIR "/docs/") + page);
        ASSERT_FALSE(text.empty());
        for (std::size_t at = 0; (at = text.find("\\-", at)) != std::string::npos;)
            text.replace(at, 2, "-");
        EXPECT_NE(text.find(listing), std::string::npos)
            << "the manual's list of formats differs from:\n"
            << listing;
    }
    EXPECT_NE(outputOf(INSPECT_EXE " --help").find(listing), std::string::npos);
}

TEST(FormatTable, TheOpenFilterOffersEveryEndingOfTheTableAndNoOther) {
    const std::string filter = openFilter();
    const std::vector<std::string> filters = split(filter, '\t');
    ASSERT_GE(filters.size(), 2u);
    // The first two, as the viewer has always offered them.
    EXPECT_EQ(filters[0], "XYZ Files (*.{xyz,mol})");
    EXPECT_EQ(filters[1], "OUT Files (*.{out,log,gms,mop})");
    std::set<std::string> offered;
    for (const std::string& one : filters) {
        SCOPED_TRACE(one);
        const std::size_t open = one.find("(*.{"), close = one.rfind("})");
        ASSERT_NE(open, std::string::npos);
        ASSERT_EQ(close, one.size() - 2);
        for (const std::string& ending : split(one.substr(open + 4, close - open - 4), ','))
            offered.insert(ending);
    }
    EXPECT_EQ(offered, tableEndings());
}

// Every format must be reachable: when formats share an ending, the dispatch takes the first
// whose content test accepts the file and else the last, so each before the last needs a
// test, or the ones after it are never chosen.
TEST(FormatTable, EveryFormatIsReachableByEachOfItsEndings) {
    std::map<std::string, std::vector<const FormatEntry*>> claims;
    for (const FormatEntry& format : fileFormats()) {
        SCOPED_TRACE(format.name);
        EXPECT_NE(format.read, nullptr);
        const std::vector<std::string> endings = wordsOfField(format.endings);
        EXPECT_FALSE(endings.empty());
        EXPECT_EQ(std::set<std::string>(endings.begin(), endings.end()).size(), endings.size());
        for (const std::string& ending : endings) {
            // A whole file name keeps its letter case.
            const bool name = ending.front() == '=';
            EXPECT_EQ(ending.find_first_of(name ? " *?{},/" : "ABCDEFGHIJKLMNOPQRSTUVWXYZ *?{},"),
                      std::string::npos)
                << ending;
            EXPECT_NE(ending.front(), '.') << ending;
            claims[ending].push_back(&format);
        }
        if (format.recognise) {
            EXPECT_NE(*format.content, '\0') << "a content test is said in words";
        }
    }
    for (const auto& [ending, formats] : claims) {
        SCOPED_TRACE(ending);
        EXPECT_EQ(formatsForName(ending.front() == '=' ? "a/" + ending.substr(1) : "x." + ending),
                  formats);
        for (std::size_t i = 0; i + 1 < formats.size(); ++i)
            EXPECT_NE(formats[i]->recognise, nullptr)
                << formats[i]->name << " shares the ending and tells no content apart";
    }
}

// Each writer's file opens again with the same atoms and frames.
TEST(FormatTable, EachWritersFileReadsBackThroughTheDispatch) {
    const auto atom = [](int atomicNumber, double x, double y, double z) {
        Atom a;
        a.atomicNumber = atomicNumber;
        a.x = x;
        a.y = y;
        a.z = z;
        return a;
    };
    Molecule molecule;
    molecule.atoms = {atom(8, 0.0, 0.0, 0.1173), atom(1, 0.0, 0.7572, -0.4692),
                      atom(1, 0.0, -0.7572, -0.4692)};
    for (double stretch : {1.0, 1.05}) {
        Frame frame;
        for (const Atom& a : molecule.atoms)
            frame.positions.push_back({a.x * stretch, a.y * stretch, a.z * stretch});
        molecule.frames.push_back(frame);
    }
    molecule.frameCount = 2;
    molecule.hasGeometry = 1;
    molecule.showFrame(1);

    // Each format's printed precision (angstrom, half its last digit). A CIF needs a cell and
    // wraps the atoms into it: its round trip is the structure writers' own test.
    const std::map<std::string, double> precision = {
        {"xyz", 1e-6}, {"mol", 0.5e-4}, {"pdb", 0.5e-3}};
    int writers = 0;
    for (const FormatEntry& format : fileFormats()) {
        const std::string ending = wordsOfField(format.endings).front();
        if (!format.write || ending == "cif")
            continue;
        ++writers;
        SCOPED_TRACE(format.name);
        ASSERT_EQ(precision.count(ending), 1u) << "no precision for " << ending;
        const double within = precision.at(ending);
        const TempFile file("written." + ending, "");
        ASSERT_EQ(format.write(molecule, file.path()), "");
        EXPECT_EQ(formatForFile(file.path()), &format);
        const OpenedFile opened = openMoleculeFile(file.path());
        ASSERT_EQ(opened.error, "");
        const Molecule& back = *opened.molecule;
        ASSERT_EQ(back.frames.size(), molecule.frames.size());
        for (std::size_t f = 0; f < back.frames.size(); ++f)
            for (std::size_t i = 0; i < molecule.atoms.size(); ++i) {
                EXPECT_EQ(back.atoms[i].atomicNumber, molecule.atoms[i].atomicNumber);
                EXPECT_NEAR(back.frames[f].positions[i].x, molecule.frames[f].positions[i].x,
                            within);
                EXPECT_NEAR(back.frames[f].positions[i].y, molecule.frames[f].positions[i].y,
                            within);
                EXPECT_NEAR(back.frames[f].positions[i].z, molecule.frames[f].positions[i].z,
                            within);
            }
    }
    EXPECT_EQ(writers, 3) << "XYZ, SD and PDB";
}
