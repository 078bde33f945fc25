// The viewer among the user's files: the default molecule's search, files dropped on the
// window, the recent-files list with its submenu, the File menu's shortcuts, and the line
// for a molfile that is not read.
#include "AppTestSupport.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/Fl_Text_Display.H>

#include "MoleculeProbe.h"
#include "app/DefaultMolecule.h"
#include "app/FileDrop.h"
#include "app/InfoPanel.h"
#include "view/MoleculeView.h"

namespace fs = std::filesystem;

namespace {

const std::string waterFile = TEST_DATA_DIR "/water.xyz";
const std::string measureFile = TEST_DATA_DIR "/measure.xyz";

// A fresh temporary folder, removed with the object.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "quilleron-desk-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const fs::path& path() const { return path_; }
    // A copy of `source` named `name` (folders created as needed).
    std::string copy(const std::string& source, const std::string& name) const {
        const fs::path target = path_ / name;
        fs::create_directories(target.parent_path());
        fs::copy_file(source, target, fs::copy_options::overwrite_existing);
        return target.string();
    }

private:
    fs::path path_;
};

// Works in another folder for its lifetime.
class WorkingFolder {
public:
    explicit WorkingFolder(const fs::path& folder) : previous_(fs::current_path()) {
        fs::current_path(folder);
    }
    ~WorkingFolder() { fs::current_path(previous_); }

private:
    fs::path previous_;
};

// One spelling for each folder, so that "." and its full name compare equal.
std::string sameFolderName(const fs::path& path) {
    return fs::weakly_canonical(fs::absolute(path)).string();
}

// A file:// URL with every byte outside the unreserved set percent-encoded, as file
// managers write them.
std::string fileUrl(const std::string& path) {
    std::string url = "file://";
    for (const unsigned char c : path) {
        if (std::isalnum(c) || std::strchr("/-._~", c)) {
            url += static_cast<char>(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            url += escaped;
        }
    }
    return url;
}

// What the toolkit does on a drop at (x, y) of `window`: FL_DND_ENTER and FL_DND_DRAG to the
// window, FL_DND_RELEASE to the widget that took the drag, then the dropped text as FL_PASTE
// to that widget. The text travels as our own selection, which the toolkit hands over
// without a round trip through the X server. False when the drop is refused.
bool dropOnto(Fl_Window* window, int x, int y, const std::string& text) {
    Fl::e_x = x;
    Fl::e_y = y;
    Fl::e_x_root = window->x_root() + x;
    Fl::e_y_root = window->y_root() + y;
    if (!Fl::handle(FL_DND_ENTER, window) || !Fl::handle(FL_DND_DRAG, window) ||
        !Fl::handle(FL_DND_RELEASE, window))
        return false;
    Fl_Widget* target = Fl::belowmouse();
    if (!target)
        return false;
    Fl::copy(text.c_str(), static_cast<int>(text.size()), 0);
    Fl::paste(*target, 0);
    return true;
}

// The labels of the Open Recent submenu, in order.
std::vector<std::string> recentLabels(Fl_Menu_Bar* menuBar) {
    std::vector<std::string> labels;
    const Fl_Menu_Item* title = menuBar->find_item("&File/Open &Recent");
    if (!title)
        return labels;
    for (const Fl_Menu_Item* item = title + 1; item->label(); item = item->next())
        labels.emplace_back(item->label());
    return labels;
}

void pickRecent(Fl_Menu_Bar* menuBar, std::size_t index) {
    const Fl_Menu_Item* title = menuBar->find_item("&File/Open &Recent");
    ASSERT_NE(title, nullptr);
    const Fl_Menu_Item* item = title + 1;
    for (std::size_t i = 0; i < index; ++i)
        item = item->next();
    ASSERT_NE(item->label(), nullptr);
    menuBar->picked(item);
}

// Runs `step` from inside the nested event loop of the file chooser, once it is shown.
struct ChooserDriver {
    std::function<void(Fl_File_Chooser&)> step;
    int attempts = 0;
    bool done = false;

    static void fire(void* data) {
        auto* driver = static_cast<ChooserDriver*>(data);
        for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w))
            if (w->label() && std::strcmp(w->label(), "Open File") == 0) {
                // The chooser keeps itself as its window's user data.
                driver->step(*static_cast<Fl_File_Chooser*>(w->user_data()));
                driver->done = true;
                return;
            }
        if (++driver->attempts < 300)
            Fl::repeat_timeout(0.01, fire, data);
    }
    void arm() { Fl::add_timeout(0.01, fire, this); }
};

} // namespace

// --- The default molecule -----------------------------------------------------------------

TEST(DefaultMolecule, WorkingFolderThenBesideTheProgramThenTheInstalledDataFolder) {
    TempFolder root;
    const fs::path prefix = root.path() / "prefix";
    const std::string program = (prefix / "bin" / "quilleron").string();
    const fs::path work = root.path() / "work";
    fs::create_directories(work);
    fs::create_directories(prefix / "bin");
    const std::string name = "caffeine.mindo3.xyz";

    const std::vector<std::string> places = defaultMoleculePlaces(program, name);
    ASSERT_EQ(places.size(), 3u);
    EXPECT_EQ(places[0], name);
    EXPECT_EQ(places[1], (prefix / "bin" / name).string());
    EXPECT_EQ(places[2], (prefix / "share" / "quilleron" / name).string());
    EXPECT_EQ(defaultMoleculePlaces("", name), std::vector<std::string>{name});

    const WorkingFolder inWork(work);
    EXPECT_EQ(findDefaultMolecule(program, name), "") << "nowhere yet";
    EXPECT_EQ(missingDefaultMoleculeText(program, name),
              "Default molecule caffeine.mindo3.xyz not found (looked in the working folder, " +
                  (prefix / "bin").string() + ", " + (prefix / "share" / "quilleron").string() +
                  ").\n");

    // Each place found in turn, the earlier ones winning.
    root.copy(SOURCE_DIR "/caffeine.mindo3.xyz", "prefix/share/quilleron/" + name);
    EXPECT_EQ(findDefaultMolecule(program, name), places[2]);
    root.copy(SOURCE_DIR "/caffeine.mindo3.xyz", "prefix/bin/" + name);
    EXPECT_EQ(findDefaultMolecule(program, name), places[1]);
    root.copy(SOURCE_DIR "/caffeine.mindo3.xyz", "work/" + name);
    EXPECT_EQ(findDefaultMolecule(program, name), name) << "kept relative, as it always was";

    // A folder of that name is no molecule.
    fs::remove(work / name);
    fs::create_directories(work / name);
    EXPECT_EQ(findDefaultMolecule(program, name), places[1]);
}

// The whole program without a file, started in `folder`; once the view has painted, the
// child ends with 42 when the panel holds just the line for a missing default molecule (the
// OpenGL report stays out of it: that is About's), and the molecule is empty.
void runWithoutArguments(const fs::path& folder) {
    fs::current_path(folder);
    struct Check {
        static void run(void*) {
            if (!appState.session.view || !appState.session.view->valid()) {
                Fl::repeat_timeout(0.02, run);
                return;
            }
            const std::string text = panelText();
            const std::string expected = missingDefaultMoleculeText(programPath(), defaultFileName);
            const bool reported = !appState.session.openGlReport.empty();
            std::exit(text == expected && reported && currentAtomCount() == 0 ? 42 : 43);
        }
    };
    Fl::add_timeout(0.02, Check::run);
    char name[] = "quilleron";
    char* argv[] = {name, nullptr};
    runViewer(1, argv);
    std::exit(44);
}

// The whole program in a child, started in a folder without the default molecule: the panel
// shows the one line that says where it looked.
TEST(DefaultMoleculeDeathTest, MissingDefaultGivesOneLineInThePanel) {
    REQUIRE_DISPLAY();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* options = std::getenv("ASAN_OPTIONS");
    const std::string childOptions =
        std::string(options ? options : "") + (options && *options ? ":" : "") + "detect_leaks=0";
    setenv("ASAN_OPTIONS", childOptions.c_str(), 1);
    TempFolder work;
    RecentFilesFolder preferences;
    EXPECT_EXIT(runWithoutArguments(work.path()), ::testing::ExitedWithCode(42), "");
}

// --- A structure file that is not read -----------------------------------------------------

TEST_F(MainWindowTest, AnSdFileCutShortGivesOneLineNamingItsLineAndKeepsTheShownMolecule) {
    TempFolder work;
    const std::string file = (work.path() / "cut.sdf").string();
    std::ofstream(file) << "water\n  program\n\n  3  0  0  0  0  0  0  0  0  0999 V2000\n"
                           "    0.0000    0.0000    0.0000 O   0  0\n";
    const std::size_t shown = currentAtomCount();
    const std::string before = panelText();
    EXPECT_FALSE(openFile(appState.session, file));
    EXPECT_EQ(appendedSince(before),
              "Could not read '" + file + "', line 5: the file ends inside the atom block.\n");
    EXPECT_EQ(currentAtomCount(), shown);

    ASSERT_TRUE(openFile(appState.session, TEST_DATA_DIR "/mdl/chloropropynal.v3000.mol"));
    EXPECT_EQ(currentAtomCount(), 6u);
}

// --- Drag-and-drop ------------------------------------------------------------------------------

TEST(DroppedText, UriListsAndPlainPathsBecomeFilePaths) {
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    const std::string thisHost = host;
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> paths;
        std::vector<std::string> other;
    } const cases[] = {
        {"uri-list with CR LF, a comment and percent-encoding",
         "# dropped\r\nfile:///home/ann/my%20water.xyz\r\nfile:///tmp/a%25b%2Fc.log\r\n",
         {"/home/ann/my water.xyz", "/tmp/a%b/c.log"},
         {}},
        {"host named, and the short form",
         "file://localhost/data/x.mol\nfile:/data/y%20z.log\n",
         {"/data/x.mol", "/data/y z.log"},
         {}},
        {"plain paths, one per line, kept as they are",
         "/data/100%20.xyz\nrel/b.out",
         {"/data/100%20.xyz", "rel/b.out"},
         {}},
        {"broken escapes stay", "file:///a%2/b%zz%00c.xyz\n", {"/a%2/b%zz%00c.xyz"}, {}},
        {"escape at the very end", "file:///a%4", {"/a%4"}, {}},
        {"upper and lower hex", "file:///%c3%A9t%C3%a9.xyz", {"/\xc3\xa9t\xc3\xa9.xyz"}, {}},
        {"other schemes",
         "https://example.org/x.xyz\nsftp://host/y.log\n",
         {},
         {"https://example.org/x.xyz", "sftp://host/y.log"}},
        {"a file on another machine is not our file of that name",
         "file://otherhost/p.xyz\nfile://LocalHost/q.xyz\nfile://" + thisHost + "/r.xyz\n",
         {"/q.xyz", "/r.xyz"},
         {"file://otherhost/p.xyz"}},
        {"a file URL without a path, a trailing NUL, empty lines",
         std::string("file://localhost\n\n\nfile:///z.xyz\0", 33),
         {"/z.xyz"},
         {}},
        {"nothing", "", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DroppedFiles dropped = readDroppedText(c.text);
        EXPECT_EQ(dropped.paths, c.paths);
        EXPECT_EQ(dropped.other, c.other);
    }
}

TEST_F(MainWindowTest, AFileDroppedOnTheViewOpensAsFileOpenWould) {
    TempFolder folder;
    const std::string file = folder.copy(measureFile, "dropped here/my water & co.xyz");
    // Over the view, which would otherwise see the drag first.
    ASSERT_TRUE(dropOnto(main.window, 300, 300, fileUrl(file) + "\r\n"));
    EXPECT_EQ(Fl::belowmouse(), main.window);
    EXPECT_EQ(appState.session.fileName, file);
    EXPECT_EQ(currentAtomCount(), 5u);
    EXPECT_EQ(appState.session.recentFiles.files, std::vector<std::string>{file});
    EXPECT_EQ(recentLabels(main.menuBar),
              std::vector<std::string>{"&1 " +
                                       [&] {
                                           std::string label;
                                           for (char c : file)
                                               label +=
                                                   c == '&' ? std::string("&&") : std::string(1, c);
                                           return label;
                                       }()})
        << "a literal ampersand in the menu";
    settle();
}

// Only an existing regular file that may be read is opened; anything else gets its reason.
TEST(OpenableFiles, OnlyExistingRegularFilesPass) {
    TempFolder folder;
    const std::string file = folder.copy(waterFile, "water.xyz");
    const std::string fifo = (folder.path() / "pipe.xyz").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string link = (folder.path() / "link.xyz").string();
    fs::create_symlink(file, link);
    const std::string dangling = (folder.path() / "dangling.xyz").string();
    fs::create_symlink(folder.path() / "gone.xyz", dangling);
    const struct {
        std::string path;
        std::string reason; // after "Could not open 'PATH': "
    } cases[] = {
        {file, ""},
        {link, ""},
        {folder.path().string(), "it is a folder."},
        {fifo, "it is no regular file."},
        {"/dev/null", "it is no regular file."},
        {folder.path().string() + "/missing.xyz", "No such file or directory."},
        {dangling, "No such file or directory."},
        {file + "/inside.xyz", "Not a directory."},
        {"", "No such file or directory."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(whyNotOpenable(c.path),
                  c.reason.empty() ? "" : "Could not open '" + c.path + "': " + c.reason);
    }
}

// A drop of what is no file to read (a folder, a snippet of text, a missing file, a file on
// another machine) says so and changes nothing: the shown document, its name and the recent
// files stay. Files that can be read in the same drop still open.
TEST_F(MainWindowTest, DroppingWhatIsNoReadableFileKeepsTheShownDocument) {
    TempFolder folder;
    const std::string water = folder.copy(waterFile, "water.xyz");
    const std::string sub = (folder.path() / "sub").string();
    fs::create_directories(sub);
    Session& session = appState.session;
    session.computedDocument = true; // an unsaved result that must survive
    const std::string fileName = session.fileName;
    const std::size_t atoms = currentAtomCount();
    const struct {
        const char* name;
        std::string text;
        std::string line;
    } cases[] = {
        {"a folder", fileUrl(sub) + "\r\n", "Could not open '" + sub + "': it is a folder.\n"},
        {"a snippet of text", "3 atoms\nO 0 0 0\n",
         "2 dropped items not opened; the first: Could not open '3 atoms': No such file or "
         "directory.\n"},
        {"a missing file", fileUrl(sub + "/gone.xyz"),
         "Could not open '" + sub + "/gone.xyz': No such file or directory.\n"},
        {"a file on another machine", "file://otherhost" + water + "\r\n",
         "Not a local file, not opened: file://otherhost" + water + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = panelText();
        ASSERT_TRUE(dropOnto(main.window, 300, 300, c.text));
        EXPECT_EQ(appendedSince(before), c.line);
        EXPECT_EQ(session.fileName, fileName);
        EXPECT_EQ(currentAtomCount(), atoms);
        EXPECT_TRUE(session.computedDocument);
        EXPECT_TRUE(session.recentFiles.files.empty());
    }
    const std::string before = panelText();
    ASSERT_TRUE(dropOnto(main.window, 300, 300, sub + "\n" + water + "\n"));
    EXPECT_EQ(appendedSince(before), "Could not open '" + sub + "': it is a folder.\n");
    EXPECT_EQ(session.fileName, water);
    EXPECT_EQ(session.recentFiles.files, std::vector<std::string>{water});
    settle();
}

// A file dropped while Save Geometry asks whether to write over a file replaces the document
// the save was about: whatever the answer, nothing is written (the old document is gone), the
// panel says why, and the dropped file is shown.
TEST_F(MainWindowTest, ADropWhileSaveAsksReplacesTheDocumentAndNothingIsWritten) {
    TempFolder folder;
    const std::string shown = folder.copy(waterFile, "shown.xyz");
    const std::string dropped = folder.copy(measureFile, "dropped.xyz");
    const std::string target = folder.copy(waterFile, "target.xyz");
    Session& session = appState.session;
    ASSERT_TRUE(openFile(session, shown));
    const std::string before = contentsOf(target);
    const std::string panelBefore = panelText();
    bool droppedIn = false;
    {
        DialogAnswers answers;
        answers.file = target;
        answers.answer = "Write over it";
        answers.whileAsked = [&] {
            droppedIn = dropOnto(main.window, 300, 300, fileUrl(dropped) + "\r\n");
        };
        saveGeometryCallback(nullptr, &session);
        EXPECT_EQ(answers.questions.size(), 1u);
    }
    EXPECT_TRUE(droppedIn);
    EXPECT_EQ(session.fileName, dropped);
    EXPECT_EQ(currentAtomCount(), 5u);
    EXPECT_EQ(contentsOf(target), before);
    EXPECT_EQ(appendedSince(panelBefore),
              "Not saved: another document was opened while the question was up; '" + target +
                  "' was kept as it was.\n");
    settle();
}

TEST_F(MainWindowTest, SeveralFilesDroppedOnThePanelOpenTheFirstAndListTheOthers) {
    TempFolder folder;
    const std::string first = folder.copy(waterFile, "a.xyz");
    const std::string second = folder.copy(measureFile, "b.xyz");
    const std::string third = folder.copy(waterFile, "c.xyz");
    const std::string before = panelText();
    ASSERT_TRUE(dropOnto(main.window, 800, 300,
                         fileUrl(first) + "\r\n" + fileUrl(second) + "\r\n" + third + "\r\n"));
    EXPECT_EQ(appState.session.fileName, first);
    EXPECT_EQ(currentAtomCount(), 3u);
    EXPECT_EQ(appState.session.recentFiles.files, (std::vector<std::string>{first, second, third}));
    EXPECT_EQ(recentLabels(main.menuBar).size(), 3u);
    EXPECT_EQ(appendedSince(before), "");

    // What is no local file says so and opens nothing.
    const std::string then = panelText();
    ASSERT_TRUE(dropOnto(main.window, 620, 200, "https://example.org/x.xyz\r\n"));
    EXPECT_EQ(appendedSince(then), "Not a local file, not opened: https://example.org/x.xyz\n");
    EXPECT_EQ(appState.session.fileName, first);

    // A paste that no drop announced opens nothing.
    Fl::copy(second.c_str(), static_cast<int>(second.size()), 0);
    Fl::paste(*main.window, 0);
    EXPECT_EQ(appState.session.fileName, first);
    settle();
}

// --- Recent files
// ---------------------------------------------------------------------------------

TEST(RecentFilesList, RoundTripThroughThePreferencesNewestFirstTenAtMost) {
    RecentFilesFolder folder;
    RecentFiles list(folder.path());
    list.load();
    EXPECT_TRUE(list.files.empty());
    EXPECT_EQ(list.openFolder(), ".");
    bool listWritten = false;
    for (const auto& entry : fs::recursive_directory_iterator(folder.path()))
        listWritten = listWritten || entry.path().extension() == ".prefs";
    EXPECT_FALSE(listWritten) << "reading an empty list writes none";

    std::vector<std::string> names;
    for (int i = 1; i <= 12; ++i)
        names.push_back("/data/run " + std::to_string(i) + "/out&put=" + std::to_string(i) +
                        ".log");
    for (const std::string& name : names)
        list.add(name);
    ASSERT_EQ(list.files.size(), RecentFiles::capacity);
    EXPECT_EQ(list.files.front(), names[11]);
    EXPECT_EQ(list.files.back(), names[2]) << "the two oldest are gone";

    list.add(names[5]); // opened again: first, and listed once
    EXPECT_EQ(list.files.front(), names[5]);
    EXPECT_EQ(std::count(list.files.begin(), list.files.end(), names[5]), 1);
    EXPECT_EQ(list.files.size(), RecentFiles::capacity);

    {
        const WorkingFolder inTemp(fs::temp_directory_path());
        list.add("relative/../name.xyz");
    }
    EXPECT_EQ(list.files.front(), (fs::temp_directory_path() / "name.xyz").string());

    EXPECT_TRUE(list.remove(names[7]));
    EXPECT_FALSE(list.remove("/not/listed.xyz"));

    RecentFiles again(folder.path());
    again.load();
    EXPECT_EQ(again.files, list.files) << "read back as saved";
    EXPECT_EQ(std::find(again.files.begin(), again.files.end(), names[7]), again.files.end());

    // The list lives in the folder given, nowhere else.
    bool stored = false;
    for (const auto& entry : fs::recursive_directory_iterator(folder.path()))
        stored = stored || entry.path().extension() == ".prefs";
    EXPECT_TRUE(stored);
}

// Two copies of the program running at once, each with the list it read at its start.
TEST(RecentFilesList, CopiesRunningAtOnceKeepEachOthersFiles) {
    RecentFilesFolder folder;
    RecentFiles first(folder.path());
    RecentFiles second(folder.path());
    first.load();
    second.load();
    first.add("/runs/a.log");
    second.add("/runs/b.log");
    first.add("/runs/c.log");
    const auto stored = [&] {
        RecentFiles list(folder.path());
        list.load();
        return list.files;
    };
    const std::vector<std::string> three{"/runs/c.log", "/runs/b.log", "/runs/a.log"};
    EXPECT_EQ(stored(), three);
    EXPECT_EQ(first.files, three) << "a change leaves the list in memory as it was stored";

    EXPECT_TRUE(second.remove("/runs/a.log"));
    EXPECT_EQ(stored(), (std::vector<std::string>{"/runs/c.log", "/runs/b.log"}));
    EXPECT_FALSE(first.remove("/runs/a.log")) << "the other copy took it off already";

    for (int i = 0; i < 6; ++i) {
        first.add("/first/" + std::to_string(i));
        second.add("/second/" + std::to_string(i));
    }
    const std::vector<std::string> list = stored();
    ASSERT_EQ(list.size(), RecentFiles::capacity);
    EXPECT_EQ(list.front(), "/second/5");
    EXPECT_EQ(list[1], "/first/5");
    EXPECT_EQ(list.back(), "/first/1");
}

// Two processes adding at the same moment: each change is read, made and written in turn.
TEST(RecentFilesList, ProcessesAddingAtOnceLoseNoFile) {
    RecentFilesFolder folder;
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    std::vector<pid_t> children;
    for (const std::string name : {"/left/", "/right/"}) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(start[1]);
            char go = 0;
            [[maybe_unused]] const ssize_t started = ::read(start[0], &go, 1); // the same moment
            RecentFiles list(folder.path());
            list.load();
            for (int i = 0; i < 5; ++i)
                list.add(name + std::to_string(i));
            std::_Exit(0);
        }
        children.push_back(child);
    }
    ::close(start[0]);
    ::close(start[1]);
    for (const pid_t child : children) {
        int status = 1;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    RecentFiles list(folder.path());
    list.load();
    std::vector<std::string> sorted = list.files;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{"/left/0", "/left/1", "/left/2", "/left/3",
                                                "/left/4", "/right/0", "/right/1", "/right/2",
                                                "/right/3", "/right/4"}));
    for (const std::string name : {"/left/", "/right/"}) {
        std::vector<std::string> own;
        for (const std::string& file : list.files)
            if (file.rfind(name, 0) == 0)
                own.push_back(file.substr(name.size()));
        EXPECT_EQ(own, (std::vector<std::string>{"4", "3", "2", "1", "0"})) << "newest first";
    }
}

TEST_F(MainWindowTest, OpenRecentReopensAFileAndDropsOneThatIsGoneWithALine) {
    TempFolder folder;
    const std::string first = folder.copy(waterFile, "first.xyz");
    const std::string second = folder.copy(measureFile, "second.xyz");
    ASSERT_FALSE(main.menuBar->find_item("&File/Open &Recent")->active());
    ASSERT_TRUE(openAndRemember(appState.session, first));
    ASSERT_TRUE(openAndRemember(appState.session, second));
    EXPECT_TRUE(main.menuBar->find_item("&File/Open &Recent")->active());
    EXPECT_EQ(recentLabels(main.menuBar).size(), 2u);
    EXPECT_EQ(recentLabels(main.menuBar)[0], "&1 " + second);

    pickRecent(main.menuBar, 1);
    EXPECT_EQ(appState.session.fileName, first);
    EXPECT_EQ(currentAtomCount(), 3u);
    EXPECT_EQ(appState.session.recentFiles.files, (std::vector<std::string>{first, second}));

    fs::remove(second);
    const std::string before = panelText();
    const void* shown = appState.session.molecule;
    pickRecent(main.menuBar, 1);
    EXPECT_EQ(appendedSince(before), "Not found: " + second + " (taken off the recent files).\n");
    EXPECT_EQ(appState.session.molecule, shown) << "nothing else changes";
    EXPECT_EQ(appState.session.recentFiles.files, std::vector<std::string>{first});
    EXPECT_EQ(recentLabels(main.menuBar), std::vector<std::string>{"&1 " + first});

    // The next run finds the list as this one left it.
    RecentFiles nextRun(preferences.path());
    nextRun.load();
    EXPECT_EQ(nextRun.files, std::vector<std::string>{first});
}

TEST_F(MainWindowTest, FileOpenStartsInTheFolderOfTheLastFileOpened) {
    TempFolder folder;
    const std::string file = folder.copy(waterFile, "deep/inside/w.xyz");
    std::string startedIn;
    ChooserDriver cancel{[&](Fl_File_Chooser& chooser) {
        startedIn = chooser.directory() ? chooser.directory() : "";
        chooser.hide();
    }};

    cancel.arm();
    main.menuBar->picked(main.menuBar->find_item("&File/&Open"));
    ASSERT_TRUE(cancel.done);
    EXPECT_EQ(sameFolderName(startedIn), sameFolderName(".")) << "nothing opened yet";

    ASSERT_TRUE(openAndRemember(appState.session, file));
    cancel.done = false;
    cancel.attempts = 0;
    cancel.arm();
    main.menuBar->picked(main.menuBar->find_item("&File/&Open"));
    ASSERT_TRUE(cancel.done);
    EXPECT_EQ(sameFolderName(startedIn), sameFolderName(folder.path() / "deep" / "inside"));

    // Once that folder is gone, the chooser starts in the working folder again.
    fs::remove_all(folder.path() / "deep");
    cancel.done = false;
    cancel.attempts = 0;
    cancel.arm();
    main.menuBar->picked(main.menuBar->find_item("&File/&Open"));
    ASSERT_TRUE(cancel.done);
    EXPECT_EQ(sameFolderName(startedIn), sameFolderName("."));
}

// --- Shortcuts
// -------------------------------------------------------------------------------------

TEST_F(MainWindowTest, CtrlOOpensTheChooserWhileTheViewHasTheFocus) {
    TempFolder folder;
    const std::string file = folder.copy(measureFile, "m.xyz");
    ChooserDriver choose{[&](Fl_File_Chooser& chooser) {
        chooser.value(file.c_str());
        chooser.hide();
    }};
    choose.arm();
    Fl::focus(main.view);
    Fl::e_keysym = 'o';
    Fl::e_state = FL_CTRL;
    Fl::e_text = const_cast<char*>("\x0f");
    Fl::e_length = 1;
    Fl::handle(FL_KEYBOARD, main.window);
    Fl::e_state = 0;
    ASSERT_TRUE(choose.done) << "the chooser never showed";
    EXPECT_EQ(appState.session.fileName, file);
    EXPECT_EQ(currentAtomCount(), 5u);
    EXPECT_EQ(appState.session.recentFiles.files, std::vector<std::string>{file});
}
