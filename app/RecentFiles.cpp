// The recent-files list with its storage in Fl_Preferences (shared by copies running at once),
// the Open Recent submenu, and the File menu's shortcuts.
#include "app/RecentFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/Fl_Preferences.H>
#include <FL/filename.H>

#include "app/Commands.h"
#include "app/Session.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* preferencesVendor = "quilleron";
constexpr const char* preferencesApplication = "quilleron";
constexpr const char* recentGroup = "recent";
constexpr const char* openEntry = "&File/&Open";
constexpr const char* quitEntry = "&File/&Quit";
constexpr const char* recentEntry = "&File/Open &Recent";

// A fresh handle on the stored preferences each time: the file is read when it is opened
// and written when it is flushed.
std::unique_ptr<Fl_Preferences> openPreferences(const std::string& folder) {
    if (folder.empty())
        return std::make_unique<Fl_Preferences>(Fl_Preferences::USER, preferencesVendor,
                                                preferencesApplication);
    return std::make_unique<Fl_Preferences>(folder.c_str(), preferencesVendor,
                                            preferencesApplication);
}

std::string entryName(std::size_t index) {
    return "file" + std::to_string(index + 1);
}

// Copies of the program running at once share the list: each change is read, made and
// written while holding a lock on a file in the program's data folder, beside the list, so
// that no copy writes over a change another made since it read the list. The toolkit writes
// the list in place, so reading takes the lock too. Held until the object goes.
class ListLock {
public:
    ListLock(const std::string& folder, int operation) {
        char dataFolder[FL_PATH_MAX] = {};
        if (!openPreferences(folder)->getUserdataPath(dataFolder, sizeof dataFolder))
            return;
        const std::string name = std::string(dataFolder) + "recent.lock";
        descriptor_ = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (descriptor_ >= 0)
            while (::flock(descriptor_, operation) != 0 && errno == EINTR) {
            }
    }
    ~ListLock() {
        if (descriptor_ >= 0)
            ::close(descriptor_);
    }
    ListLock(const ListLock&) = delete;
    ListLock& operator=(const ListLock&) = delete;

private:
    int descriptor_ = -1;
};

std::vector<std::string> readList(Fl_Preferences& root) {
    std::vector<std::string> files;
    // Opening a group that is not there would create it, and the file with it.
    if (!root.groupExists(recentGroup))
        return files;
    Fl_Preferences group(root, recentGroup);
    for (std::size_t i = 0; i < RecentFiles::capacity; ++i) {
        char* value = nullptr;
        group.get(entryName(i).c_str(), value, "");
        if (value && *value)
            files.emplace_back(value);
        std::free(value);
    }
    return files;
}

// The same file reached by different names counts once.
std::string absolutePath(const std::string& path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

// Menu labels: "/" and "\" would be read as submenu separators and escapes, "&" as the mark
// of the underlined letter.
std::string menuLabelText(const std::string& path) {
    std::string label;
    for (const char c : path) {
        if (c == '/' || c == '\\')
            label += '\\';
        if (c == '&')
            label += '&';
        label += c;
    }
    return label;
}

int indexOfRecentEntry(Fl_Menu_Bar* menuBar) {
    const Fl_Menu_Item* item = menuBar->find_item(recentEntry);
    return item ? menuBar->find_index(item) : -1;
}

// The entry chosen counts from the submenu's title: the first file is the next item.
void openRecentCallback(Fl_Widget* menuBar, void* data) {
    Session& session = sessionOf(data);
    auto* menu = static_cast<Fl_Menu_Bar*>(menuBar);
    const Fl_Menu_Item* chosen = menu->mvalue();
    const int title = indexOfRecentEntry(menu);
    if (!chosen || title < 0)
        return;
    const long offset = menu->find_index(chosen) - title - 1;
    RecentFiles& recentFiles = session.recentFiles;
    if (offset < 0 || static_cast<std::size_t>(offset) >= recentFiles.files.size())
        return;
    const std::string path = recentFiles.files[static_cast<std::size_t>(offset)];
    std::error_code error;
    if (!fs::is_regular_file(path, error)) {
        recentFiles.remove(path);
        showRecentFiles(session);
        session.info.append("Not found: " + path + " (taken off the recent files).\n");
        return;
    }
    openAndRemember(session, path);
}

} // namespace

RecentFiles::RecentFiles(std::string folderName) : folder(std::move(folderName)) {}

void RecentFiles::load() {
    const ListLock lock(folder, LOCK_SH);
    files = readList(*openPreferences(folder));
}

void RecentFiles::change(const std::function<void(std::vector<std::string>&)>& edit) {
    const ListLock lock(folder, LOCK_EX);
    // Opened under the lock: the toolkit reads the file when it is opened.
    const std::unique_ptr<Fl_Preferences> root = openPreferences(folder);
    files = readList(*root);
    edit(files);
    Fl_Preferences group(*root, recentGroup);
    group.clear();
    for (std::size_t i = 0; i < files.size(); ++i)
        group.set(entryName(i).c_str(), files[i].c_str());
    root->flush();
}

void RecentFiles::add(const std::string& path) {
    const std::string absolute = absolutePath(path);
    change([&](std::vector<std::string>& list) {
        list.erase(std::remove(list.begin(), list.end(), absolute), list.end());
        list.insert(list.begin(), absolute);
        if (list.size() > capacity)
            list.resize(capacity);
    });
}

bool RecentFiles::remove(const std::string& path) {
    bool found = false;
    change([&](std::vector<std::string>& list) {
        const auto at = std::find(list.begin(), list.end(), path);
        found = at != list.end();
        if (found)
            list.erase(at);
    });
    return found;
}

std::string RecentFiles::openFolder() const {
    if (files.empty())
        return ".";
    const fs::path parent = fs::path(files.front()).parent_path();
    std::error_code error;
    return fs::is_directory(parent, error) ? parent.string() : ".";
}

void addFileMenuExtras(Session& session) {
    Fl_Menu_Bar* menuBar = session.menuBar;
    for (const auto& [entry, shortcut] :
         {std::pair{openEntry, FL_CTRL + 'o'}, std::pair{quitEntry, FL_CTRL + 'q'}})
        if (const Fl_Menu_Item* item = menuBar->find_item(entry))
            menuBar->shortcut(menuBar->find_index(item), shortcut);
    session.recentFiles.load();
    showRecentFiles(session);
}

void showRecentFiles(Session& session) {
    Fl_Menu_Bar* menuBar = session.menuBar;
    const RecentFiles& recentFiles = session.recentFiles;
    if (!menuBar)
        return;
    int index = indexOfRecentEntry(menuBar);
    if (index < 0)
        return;
    menuBar->clear_submenu(index);
    for (std::size_t i = 0; i < recentFiles.files.size(); ++i) {
        const std::string label =
            "&" + std::to_string((i + 1) % 10) + " " + menuLabelText(recentFiles.files[i]);
        const std::string path = std::string(recentEntry) + "/" + label;
        menuBar->add(path.c_str(), 0, openRecentCallback, &session);
    }
    // Adding may have moved the items to a new array.
    index = indexOfRecentEntry(menuBar);
    auto* title = const_cast<Fl_Menu_Item*>(menuBar->menu() + index);
    if (recentFiles.files.empty())
        title->deactivate();
    else
        title->activate();
}

bool openAndRemember(Session& session, const std::string& path) {
    if (!openFile(session, path))
        return false;
    std::error_code error;
    if (fs::is_regular_file(path, error)) {
        session.recentFiles.add(path);
        showRecentFiles(session);
    }
    return true;
}
