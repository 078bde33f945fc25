// Drag-and-drop onto the main window. The toolkit announces a drag with FL_DND_ENTER and
// FL_DND_DRAG, the drop with FL_DND_RELEASE, and then delivers the dropped text with FL_PASTE
// to the widget that accepted the drag.
#include "app/FileDrop.h"

#include <algorithm>
#include <cctype>

#include <unistd.h>

#include <FL/Fl.H>

#include "app/Commands.h"
#include "app/RecentFiles.h"
#include "app/Session.h"

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "%20" becomes a blank; a "%" not followed by two hex digits stays as it is, and so does
// "%00", which no file name can hold.
std::string percentDecoded(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            const int high = hexValue(s[i + 1]), low = hexValue(s[i + 2]);
            if (high >= 0 && low >= 0 && (high | low) != 0) {
                out += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

bool sameHostName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// A file URI names a file of this machine only without a host, with "localhost" or with this
// machine's own name; "file://otherhost/p" is a file over there, not our "/p".
bool namesThisMachine(std::string_view host) {
    if (host.empty() || sameHostName(host, "localhost"))
        return true;
    char own[256] = {};
    if (gethostname(own, sizeof own - 1) != 0)
        return false;
    return sameHostName(host, own);
}

} // namespace

DroppedFiles readDroppedText(std::string_view text) {
    DroppedFiles dropped;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\0'))
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;
        constexpr std::string_view fileScheme = "file:";
        if (startsWith(line, fileScheme)) {
            // file:///path, file://host/path with the host naming this machine, or the short
            // file:/path.
            std::string_view rest = line.substr(fileScheme.size());
            if (startsWith(rest, "//")) {
                const std::size_t slash = rest.find('/', 2);
                const std::string_view host =
                    rest.substr(2, slash == std::string_view::npos ? slash : slash - 2);
                if (!namesThisMachine(host)) {
                    dropped.other.emplace_back(line);
                    continue;
                }
                rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
            }
            if (!rest.empty() && rest.front() == '/')
                dropped.paths.push_back(percentDecoded(rest));
        } else if (line.find("://") != std::string_view::npos) {
            dropped.other.emplace_back(line);
        } else {
            dropped.paths.emplace_back(line);
        }
    }
    return dropped;
}

void openDroppedFiles(Session& session, const DroppedFiles& dropped) {
    for (const std::string& uri : dropped.other)
        session.info.append("Not a local file, not opened: " + uri + "\n");
    // Only files that can be opened go on: a folder, a snippet of text or a missing file
    // neither replaces the shown document nor joins the recent files.
    std::vector<std::string> files, refused;
    for (const std::string& path : dropped.paths) {
        std::string problem = whyNotOpenable(path);
        (problem.empty() ? files : refused).push_back(problem.empty() ? path : problem);
    }
    if (refused.size() == 1)
        session.info.append(refused.front() + "\n");
    else if (!refused.empty())
        // A snippet of text dropped by mistake says so once, not once for each of its lines.
        session.info.append(std::to_string(refused.size()) +
                            " dropped items not opened; the first: " + refused.front() + "\n");
    if (files.empty())
        return;
    // The later files first, so that the list ends up in the order they were dropped.
    for (std::size_t i = files.size(); i-- > 1;)
        session.recentFiles.add(files[i]);
    showRecentFiles(session);
    openAndRemember(session, files.front());
}

int FileDropWindow::handle(int event) {
    switch (event) {
    case FL_DND_ENTER:
    case FL_DND_DRAG:
        // The window answers for every child, so the release and the paste come here too.
        Fl::belowmouse(this);
        return 1;
    case FL_DND_LEAVE:
        return 1;
    case FL_DND_RELEASE:
        dropPending_ = true;
        return 1;
    case FL_PASTE:
        if (!dropPending_)
            break;
        dropPending_ = false;
        if (Fl::event_text())
            openDroppedFiles(
                session_,
                readDroppedText(std::string_view(
                    Fl::event_text(), static_cast<std::size_t>(std::max(0, Fl::event_length())))));
        return 1;
    default:
        break;
    }
    return Fl_Window::handle(event);
}
