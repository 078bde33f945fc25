// Files dropped on the main window: the window that takes the drop, and the reading of what
// the desktop hands over.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <FL/Fl_Window.H>

struct Session;

struct DroppedFiles {
    std::vector<std::string> paths; // local files, in the order dropped
    std::vector<std::string> other; // URIs of anything else (web or remote files)
};

// Reads a drop's text: a text/uri-list ("file:///home/a%20b.xyz", one per line, "#" lines
// are comments) or plain paths, one per line. A file URI that names another host is no local
// file.
DroppedFiles readDroppedText(std::string_view text);

// Opens the first file as File/Open would and puts the others on the recent-files list;
// anything that is not a local file, or no regular file that can be read, gets a line in the
// information panel and changes nothing else.
void openDroppedFiles(Session& session, const DroppedFiles& dropped);

// The main window: it takes every drop itself, wherever on the window it lands, before any
// child sees it, and opens what the drop's paste event (FL_PASTE) brings.
class FileDropWindow : public Fl_Window {
public:
    FileDropWindow(Session& session, int w, int h, const char* label = nullptr)
        : Fl_Window(w, h, label), session_(session) {}
    int handle(int event) override;

private:
    Session& session_;         // the session the dropped files open in
    bool dropPending_ = false; // between the release and the paste that carries its text
};
