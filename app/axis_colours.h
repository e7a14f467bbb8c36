#pragma once
// The colours of axes and point definitions as the renderer draws them: the three axis colours and
// the four point-definition colours of the settings, each also at half intensity (for items that are
// not selected or lie behind the view).

#include "app/config.h"

#include <array>

namespace qv {

enum class TAxisColour : int {
    XAxis,
    YAxis,
    ZAxis,
    PointDef,
    PointDefBoneNormal,
    PointDefBonePassive,
    PointDefBoneSelected,
    Count
};

struct TAxisColourTable {
    static constexpr int kCount = static_cast<int>(TAxisColour::Count);
    std::array<TColourF, kCount> full{}, half{};
    const TColourF& Full(TAxisColour c) const { return full[static_cast<int>(c)]; }
    const TColourF& Half(TAxisColour c) const { return half[static_cast<int>(c)]; }
};

TAxisColourTable BuildAxisColourTable(const TConfig& config);

// The table of this process, built at start-up once the settings are loaded.
TAxisColourTable& AxisColours();

} // namespace qv
