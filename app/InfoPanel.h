// The read-only "Information:" text panel beside the view.
#pragma once

#include <string>

namespace InfoPanel {
// Adds text at the end and leaves the insertion position after it.
void append(const std::string& text);
// Scrolls the panel so that its last line is in sight.
void showEnd();
// Replaces the whole text.
void setText(const std::string& text);
// Adds text once the panel shows the view's OpenGL report, which replaces the whole text at
// the view's first paint: at once when that has happened, else right after the report.
void note(const std::string& text);
} // namespace InfoPanel
