// Output files of xtb: its table of markers and the handlers of its blocks.
#include <array>

#include "readers/OutputBlocks.h"

namespace output {
namespace {

// "   * xtb version 6.6.1 (8d0f1dd) compiled by 'conda@1efc2f54142f' on 2023-08-01"
void readXtbVersion(OutputScan& scan) {
    storeProgramVersion(scan, "xtb version");
}

// clang-format off
constexpr std::array<Marker, 1> markers{{
    {"xtb version", readXtbVersion},
}};
// clang-format on
static_assert(markers.size() <= 64, "marker sets are kept in one 64-bit mask");

} // namespace

MarkerTable xtbMarkers() {
    return {markers.data(), markers.size()};
}

} // namespace output
