// The read-only "Information:" text panel beside the view.
#pragma once

#include <string>

namespace InfoPanel {
// Adds text at the end and leaves the insertion position after it.
void append(const std::string& text);
// Replaces the whole text.
void setText(const std::string& text);
} // namespace InfoPanel
