// The one-line message the structure readers give.
#include "readers/structures/StructureReaders.h"

std::string structureReadError(const std::string& path, std::size_t line, std::string_view why) {
    std::string text = "Could not read '" + path + "'";
    if (line > 0)
        text += ", line " + std::to_string(line);
    text += ": ";
    // A library's message may run over several lines; the user sees one.
    for (const char c : why)
        text += c == '\n' || c == '\r' ? ' ' : c;
    if (!text.empty() && text.back() != '.')
        text += '.';
    return text;
}
