// File/Export Image.
#pragma once

#include <string>

class Fl_Widget;
struct Session;

// Writes the view's picture (as shown, at width x height) to the PNG `path`, an existing file
// only when `mayOverwrite` agrees, and says in the information panel what was written or why
// not.
bool exportImage(Session& session, const std::string& path, int width, int height, bool transparent,
                 bool (*mayOverwrite)(const std::string& path, bool isOpenFile));
// Asks for the size, the background and the file, then exports.
void exportImageCallback(Fl_Widget*, void* session);
