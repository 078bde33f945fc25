// The install: `cmake --install` into a temporary prefix puts the programs, the default
// molecule, a desktop entry that the desktop's own checker accepts, its icon and a manual page
// per program in their places; the entry names the chemical types whose files the viewer
// reads, and each manual says what its program's --help says.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "model/Molecule.h"
#include "readers/FormatDispatch.h"
#include "support/Prerequisites.h"
#include "support/TempFile.h"

namespace fs = std::filesystem;

namespace {

// Reads the whole file in binary mode so that comparisons see its exact bytes; a file that cannot
// be opened yields an empty string instead of an error, which the chemical MIME test relies on to
// detect a missing database.
std::string contentsOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// What a command prints on standard output, and its exit status.
struct CommandResult {
    // Only standard output is captured, so callers that also want error messages append " 2>&1" to
    // the command.
    std::string out;
    // Stays -1 when the pipe could not be opened or when the command ended without a normal exit,
    // for example when a signal killed it.
    int status = -1;
};

// Reads the pipe in 4096-byte chunks until fread returns 0, so output of any length is kept.
// pclose returns a wait status, not an exit code, so it is decoded before being stored.
CommandResult run(const std::string& command) {
    CommandResult result;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            result.out.append(buffer, n);
        const int status = pclose(pipe);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return result;
}

// Wraps the text in single quotes for the shell, and turns each embedded quote into '\'' (close,
// escaped quote, reopen). For example, it's becomes 'it'\''s', so paths with spaces or quotes
// reach the command as one word.
std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// `command -v` exits with 0 only when the name resolves. std::system returns a raw wait status,
// but any failure makes it nonzero, so comparing with 0 is enough.
bool haveTool(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// The build installed into a fresh temporary prefix, removed afterwards.
class Installed {
public:
    // mkdtemp creates the directory and replaces the trailing XXXXXX in place, which is why the
    // pattern is a mutable string. If it fails, prefix_ stays empty and ok_ stays false, so SetUp
    // fails with an empty log.
    Installed() {
        std::string pattern = (fs::temp_directory_path() / "quilleron-prefix-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            return;
        prefix_ = pattern;
        const CommandResult install =
            run(std::string(CMAKE_COMMAND) + " --install " + quoted(BUILD_DIR) + " --prefix " +
                quoted(prefix_.string()) + " 2>&1");
        // The install's output, with its errors merged in, is kept so that a failed SetUp can show
        // why the install failed.
        log_ = install.out;
        ok_ = install.status == 0;
    }
    // Uses the error_code overload so that a failed removal cannot throw from a destructor. The
    // empty check skips cleanup when mkdtemp failed.
    ~Installed() {
        std::error_code ignored;
        if (!prefix_.empty())
            fs::remove_all(prefix_, ignored);
    }
    Installed(const Installed&) = delete;
    Installed& operator=(const Installed&) = delete;

    bool ok() const { return ok_; }
    const std::string& log() const { return log_; }
    // Lets tests write `installed / "bin/quilleron"` to get a path inside the prefix.
    fs::path operator/(const std::string& relative) const { return prefix_ / relative; }

private:
    fs::path prefix_;
    std::string log_;
    bool ok_ = false;
};

// The "Key=value" lines of the desktop entry's main group.
std::map<std::string, std::string> desktopEntry(const fs::path& path) {
    // A group header turns collection on only for "[Desktop Entry]", so keys from any other group
    // are ignored. Each line is split at its first '=', so a value may itself contain '='. If a
    // key is repeated, its last value wins.
    std::map<std::string, std::string> keys;
    std::istringstream in(contentsOf(path));
    std::string line;
    bool inMainGroup = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '[')
            inMainGroup = line == "[Desktop Entry]";
        else if (inMainGroup && line.find('=') != std::string::npos)
            keys[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
    }
    return keys;
}

std::vector<std::string> split(const std::string& list, char separator) {
    // Empty pieces are dropped, so a MimeType list with a trailing ';' such as "a;b;" gives {a,
    // b}, and doubled spaces in Exec give no empty words.
    std::vector<std::string> parts;
    std::istringstream in(list);
    for (std::string part; std::getline(in, part, separator);)
        if (!part.empty())
            parts.push_back(part);
    return parts;
}

// The file-name patterns that the MIME database gives each type.
std::map<std::string, std::vector<std::string>> globsByType(const std::string& xml) {
    // The lazy `[\s\S]*?` stops each match at the nearest closing tag and, unlike '.', also
    // crosses newlines. A type with no glob still gets an empty list through operator[], and the
    // MIME test then rejects that list. If a type appears twice, its patterns are added to the
    // same list.
    std::map<std::string, std::vector<std::string>> globs;
    const std::regex type(R"re(<mime-type type="([^"]+)">([\s\S]*?)</mime-type>)re");
    const std::regex glob(R"re(<glob pattern="([^"]+)")re");
    for (auto t = std::sregex_iterator(xml.begin(), xml.end(), type); t != std::sregex_iterator();
         ++t) {
        const std::string body = (*t)[2];
        auto& list = globs[(*t)[1]];
        for (auto g = std::sregex_iterator(body.begin(), body.end(), glob);
             g != std::sregex_iterator(); ++g)
            list.push_back((*g)[1]);
    }
    return globs;
}

// The words of a text, lower case: what a reader finds in it whatever the layout.
std::set<std::string> wordsOf(const std::string& text) {
    // A space is appended so the last word is flushed. Dashes and underscores count as word
    // characters, so "--Mode" stays one word, "--mode". Trailing dashes are trimmed, so a word
    // hyphenated at a line end ("foo-") matches "foo" and a lone "-" is dropped.
    std::set<std::string> words;
    std::string word;
    for (const char c : text + " ") {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') {
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else if (!word.empty()) {
            while (!word.empty() && word.back() == '-')
                word.pop_back();
            if (!word.empty())
                words.insert(word);
            word.clear();
        }
    }
    return words;
}

// A manual page's text without its markup: comment lines go, a request's name goes and its
// arguments stay, and the escapes for a hyphen and for fonts are resolved.
std::string manualText(const std::string& troff) {
    std::istringstream in(troff);
    std::string text, line;
    while (std::getline(in, line)) {
        // Lines starting with .\" are troff comments and contribute nothing.
        if (line.rfind(".\\\"", 0) == 0)
            continue;
        // A request such as ".TH quilleron 1" keeps its arguments ("quilleron 1"). A request with
        // no arguments, such as ".PP", becomes an empty line.
        if (!line.empty() && line[0] == '.') {
            const std::size_t space = line.find(' ');
            line = space == std::string::npos ? "" : line.substr(space + 1);
        }
        std::string plain;
        for (std::size_t i = 0; i < line.size(); ++i) {
            // A lone backslash at the end of a line is not an escape and is kept as text.
            if (line[i] == '\\' && i + 1 < line.size()) {
                if (line[i + 1] == '-') {
                    plain += '-';
                    ++i;
                } else if (line[i + 1] == 'f' && i + 2 < line.size()) {
                    // A font escape such as \fB is three characters. Adding 2 here and 1 at the
                    // loop's end skips all three, so "\fB\-\-follow\fR" becomes "--follow".
                    i += 2;
                } else {
                    // Any other escape loses both the backslash and the character after it.
                    ++i;
                }
                continue;
            }
            plain += line[i];
        }
        text += plain + "\n";
    }
    return text;
}

// The options a text names: words that start with a dash and a letter.
std::set<std::string> optionsIn(const std::string& text) {
    std::set<std::string> options;
    // An option must start the text or follow whitespace, a comma, '[' or '('. This catches
    // "[--follow]" but not the inner dash of a word like "x-y". Here ECMAScript '^' matches only
    // at the very start of the text, so options on later lines are found through \s matching the
    // newline. Digits and bare "--" do not qualify, because a lowercase letter must follow the
    // dashes.
    const std::regex option(R"re((^|[\s,\[(])(--?[a-z][a-z0-9-]*))re");
    for (auto m = std::sregex_iterator(text.begin(), text.end(), option);
         m != std::sregex_iterator(); ++m)
        options.insert((*m)[2]);
    return options;
}

class Install : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so every test runs its own `cmake --install` into
    // its own prefix.
    void SetUp() override { ASSERT_TRUE(installed.ok()) << installed.log(); }
    Installed installed;
};

} // namespace

TEST_F(Install, PutsProgramsMoleculeEntryIconAndManualsUnderThePrefix) {
    for (const char* program : {"bin/quilleron", "bin/quilleron-inspect", "bin/quilleron-render",
                                "bin/quilleron-cube", "bin/quilleron-convert"}) {
        const fs::path path = installed / program;
        ASSERT_TRUE(fs::is_regular_file(path)) << program;
        // The file must be executable by the user running the test, not merely present.
        EXPECT_EQ(access(path.c_str(), X_OK), 0) << program << " is executable";
    }
    for (const char* file :
         {"share/applications/quilleron.desktop", "share/icons/hicolor/scalable/apps/quilleron.svg",
          "share/man/man1/quilleron.1", "share/man/man1/quilleron-inspect.1",
          "share/man/man1/quilleron-cube.1", "share/man/man1/quilleron-convert.1"})
        EXPECT_TRUE(fs::is_regular_file(installed / file)) << file;
    // The installed default molecule must be byte-for-byte identical to the copy in the source
    // tree.
    EXPECT_EQ(contentsOf(installed / "share/quilleron/caffeine.mindo3.xyz"),
              contentsOf(SOURCE_DIR "/caffeine.mindo3.xyz"));
    EXPECT_NE(
        contentsOf(installed / "share/icons/hicolor/scalable/apps/quilleron.svg").find("<svg"),
        std::string::npos);

    // The installed programs run from there: the inspector reads the installed molecule.
    const CommandResult inspect =
        run(quoted((installed / "bin/quilleron-inspect").string()) + " " +
            quoted((installed / "share/quilleron/caffeine.mindo3.xyz").string()));
    EXPECT_EQ(inspect.status, 0);
    // The inspector's output must contain the text "dispatch":1 when it is given the installed
    // molecule.
    EXPECT_NE(inspect.out.find("\"dispatch\":1"), std::string::npos) << inspect.out;
    const CommandResult help = run(quoted((installed / "bin/quilleron").string()) + " --help");
    EXPECT_EQ(help.status, 0);
    // rfind with a start position of 0 is a starts-with test, so the help must begin with this
    // usage line.
    EXPECT_EQ(help.out.rfind("usage: quilleron [--follow] [--mode M] [FILE]", 0), 0u) << help.out;
}

TEST_F(Install, TheDesktopEntryPassesTheDesktopsCheckAndNamesWhatIsInstalled) {
    const fs::path entry = installed / "share/applications/quilleron.desktop";
    if (!haveTool("desktop-file-validate"))
        SKIP_OUTSIDE_CI("desktop-file-validate is not installed (desktop-file-utils)");
    const CommandResult check = run("desktop-file-validate " + quoted(entry.string()) + " 2>&1");
    EXPECT_EQ(check.status, 0) << check.out;
    // Because stderr is merged into the captured output, any output at all means the validator
    // warned.
    EXPECT_EQ(check.out, "") << "no warnings either";

    const auto keys = desktopEntry(entry);
    ASSERT_EQ(keys.count("Exec"), 1u);
    // The Exec value must be exactly a bare program name found under bin/ followed by %f. A path
    // or extra arguments would change the count or fail the lookup.
    const std::vector<std::string> exec = split(keys.at("Exec"), ' ');
    ASSERT_EQ(exec.size(), 2u) << keys.at("Exec");
    EXPECT_TRUE(fs::is_regular_file(installed / ("bin/" + exec[0]))) << exec[0];
    EXPECT_EQ(exec[1], "%f") << "the viewer takes one file";
    // Icon must be a bare name that resolves to the installed scalable SVG.
    EXPECT_TRUE(fs::is_regular_file(
        installed / ("share/icons/hicolor/scalable/apps/" + keys.at("Icon") + ".svg")));
    EXPECT_EQ(keys.at("Type"), "Application");
    EXPECT_EQ(keys.at("Terminal"), "false");
}

// Every type the entry claims is one Debian's chemical-mime-data declares, and a file with
// any of that type's name patterns opens: the desktop hands over nothing the viewer refuses.
TEST_F(Install, TheEntrysMimeTypesAreTheChemicalTypesOfFilesTheViewerReads) {
    const std::string xmlPath = CHEMICAL_MIME_XML;
    // The configured path may be empty; then the file is not read, and both that case and an
    // unreadable file end in the skip below.
    const std::string xml = xmlPath.empty() ? std::string() : contentsOf(xmlPath);
    if (xml.empty())
        SKIP_OUTSIDE_CI("chemical-mime-data is not installed");
    const auto globs = globsByType(xml);

    const std::string output = contentsOf(TEST_DATA_DIR "/output/gaussian_opt.log");
    const std::string xyz = "3\nwater\nO 0 0 0\nH 0 0.76 0.59\nH 0 -0.76 0.59\n";
    const std::string alchemy = "2 ATOMS 1 BONDS\n1 C 0 0 0 0\n2 O 0 0 1.2 0\n1 1 2 DOUBLE\n";
    const std::string molfile = contentsOf(TEST_DATA_DIR "/mdl/chloropropynal.v2000.mol");
    const std::string sdFile = molfile + "$$$$\n";
    const std::string pdb =
        "ATOM      1  O   HOH A   1       0.000   0.000   0.117  1.00  0.00           O\n"
        "ATOM      2  H1  HOH A   1       0.000   0.757  -0.469  1.00  0.00           H\n"
        "ATOM      3  H2  HOH A   1       0.000  -0.757  -0.469  1.00  0.00           H\nEND\n";
    const std::string cif = "data_w\n_cell_length_a 5\n_cell_length_b 6\n_cell_length_c 7\n"
                            "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n"
                            "_symmetry_space_group_name_H-M 'P 1'\nloop_\n_atom_site_label\n"
                            "_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
                            "_atom_site_fract_z\nO1 O 0.1 0.2 0.3\nH1 H 0.15 0.3 0.3\n";
    const std::string mol2 = "@<TRIPOS>MOLECULE\nco\n 2 1 0 0 0\nSMALL\nUSER_CHARGES\n"
                             "@<TRIPOS>ATOM\n 1 C1 0.0 0.0 0.0 C.2 1 MOL 0.1\n"
                             " 2 O1 1.2 0.0 0.0 O.2 1 MOL -0.1\n@<TRIPOS>BOND\n 1 1 2 2\n";
    const std::string gaussianInput =
        "%chk=w.chk\n# hf/sto-3g opt\n\nwater\n\n0 1\n"
        "O 0.0 0.0 0.117\nH 0.0 0.757 -0.469\nH 0.0 -0.757 -0.469\n\n";
    // Each type maps to sample content, and one text may serve several types: the CIF text serves
    // both CIF types, and the Gaussian log serves all three program-output types.
    const std::map<std::string, const std::string*> sample = {
        {"chemical/x-xyz", &xyz},
        {"chemical/x-mdl-molfile", &molfile},
        {"chemical/x-mdl-sdfile", &sdFile},
        {"chemical/x-alchemy", &alchemy},
        {"chemical/x-pdb", &pdb},
        {"chemical/x-cif", &cif},
        {"chemical/x-mmcif", &cif},
        {"chemical/x-mol2", &mol2},
        {"chemical/x-gaussian-input", &gaussianInput},
        {"chemical/x-gaussian-log", &output},
        {"chemical/x-gamess-output", &output},
        {"chemical/x-mopac-out", &output},
    };

    const auto keys = desktopEntry(installed / "share/applications/quilleron.desktop");
    const std::vector<std::string> types = split(keys.at("MimeType"), ';');
    std::set<std::string> claimed(types.begin(), types.end());
    std::set<std::string> expected;
    for (const auto& [type, contents] : sample)
        expected.insert(type);
    // The entry must claim exactly these twelve types, no more and no fewer.
    EXPECT_EQ(claimed, expected);

    for (const std::string& type : types) {
        SCOPED_TRACE(type);
        ASSERT_EQ(globs.count(type), 1u) << "not a type chemical-mime-data declares";
        ASSERT_FALSE(globs.at(type).empty());
        ASSERT_EQ(sample.count(type), 1u);
        for (const std::string& glob : globs.at(type)) {
            // The suffix is taken by dropping the leading '*', which only works for patterns of
            // the form "*.ext".
            ASSERT_EQ(glob.rfind("*.", 0), 0u) << glob;
            // For example, the pattern "*.xyz" gives the file name "sample.xyz", so the reader
            // sees the same extension a file manager would hand over.
            const TempFile file("sample" + glob.substr(1), *sample.at(type));
            auto m = std::make_unique<Molecule>();
            int bondsOff = 0;
            // Each sample file, named with each of its type's patterns, must give 1 from
            // readMoleculeFile and at least one atom.
            EXPECT_EQ(readMoleculeFile(*m, file.path(), bondsOff), 1) << glob;
            EXPECT_FALSE(m->atoms.empty()) << glob;
        }
    }
}

// A manual page and --help say the same things: every word of the help stands in the manual
// (which adds only its section names and cross references), and both name the same options.
TEST_F(Install, EachManualSaysWhatItsProgramsHelpSays) {
    for (const char* program : {"quilleron", "quilleron-inspect", "quilleron-render",
                                "quilleron-cube", "quilleron-convert"}) {
        SCOPED_TRACE(program);
        const CommandResult help = run(quoted((installed / "bin" / program).string()) + " --help");
        ASSERT_EQ(help.status, 0);
        // The usage line is the manual's synopsis.
        const std::string helpBody = help.out.substr(help.out.find('\n') + 1);
        const std::string manual =
            manualText(contentsOf(installed / "share/man/man1" / (std::string(program) + ".1")));
        ASSERT_FALSE(manual.empty());

        const std::set<std::string> manualWords = wordsOf(manual);
        std::vector<std::string> missing;
        // Only one direction is checked: every help word must appear in the manual, but the manual
        // may contain more.
        for (const std::string& word : wordsOf(helpBody))
            if (!manualWords.count(word))
                missing.push_back(word);
        EXPECT_TRUE(missing.empty()) << "words of --help missing from the manual: " << [&] {
            std::string list;
            for (const std::string& w : missing)
                list += w + " ";
            return list;
        }();
        // Options are compared in both directions and include the usage line, which the word check
        // above left out.
        EXPECT_EQ(optionsIn(help.out), optionsIn(manual));
        // Without this check, a help and a manual that named no options would count as equal.
        EXPECT_FALSE(optionsIn(help.out).empty());
    }
}
