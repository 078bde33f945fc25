// Output files of Q-Chem: its table of markers and the handlers of its blocks.
#include <array>

#include "readers/OutputBlocks.h"

namespace output {
namespace {

// " Q-Chem 5.4.1 for Intel X86 EM64T Linux"
void readQChemVersion(OutputScan& scan) {
    storeProgramVersion(scan, "Q-Chem");
}

// clang-format off
constexpr std::array<Marker, 1> markers{{
    {"for Intel", readQChemVersion},
}};
// clang-format on
static_assert(markers.size() <= 64, "marker sets are kept in one 64-bit mask");

} // namespace

MarkerTable qchemMarkers() {
    return {markers.data(), markers.size()};
}

} // namespace output
