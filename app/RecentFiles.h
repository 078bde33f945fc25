// The files opened last, kept across runs in the toolkit's preferences, and the File menu's
// extras around them: the Open Recent submenu and the Ctrl+O and Ctrl+Q shortcuts.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class Fl_Menu_Bar;
struct Session;

class RecentFiles {
public:
    static constexpr std::size_t capacity = 10;

    // Kept in the toolkit's per-user preferences, or, when `folder` is given, in that folder.
    explicit RecentFiles(std::string folder = {});

    std::string folder;
    std::vector<std::string> files; // absolute paths, newest first

    // Reads the list that was saved last; an empty list when there is none.
    void load();
    // Each change is made to the list as stored, which another copy of the program may have
    // changed since this one read it; `files` becomes the list saved.
    // Puts `path` first (once; the oldest beyond the capacity go) and saves the list.
    void add(const std::string& path);
    // Takes `path` out and saves the list; false when it was not there.
    bool remove(const std::string& path);
    // Where File/Open starts: the folder of the file opened last, while it exists; else ".".
    std::string openFolder() const;

private:
    // Reads the stored list, lets `edit` change it and saves it, all under the list's lock.
    void change(const std::function<void(std::vector<std::string>&)>& edit);
};

// Gives File/Open and File/Quit their shortcuts, Ctrl+O and Ctrl+Q, which the menu shows
// beside them, loads the session's list and fills the menu's "&File/Open &Recent" submenu.
void addFileMenuExtras(Session& session);

// Rebuilds the Open Recent submenu of the session's menu bar from its list.
void showRecentFiles(Session& session);

// Opens `path` as File/Open does and, when the file was taken, puts it first in the list.
bool openAndRemember(Session& session, const std::string& path);
