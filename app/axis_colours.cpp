/*
 * Builds the renderer's axis and point-definition colours from the settings, each full and at half
 * intensity, and holds one table for the process.
 */
#include "app/axis_colours.h"

namespace qv {

TAxisColourTable BuildAxisColourTable(const TConfig& config) {
    // The entries follow TAxisColour's order, since the loop indexes both arrays by enum value.
    const uint32_t source[TAxisColourTable::kCount] = {
        config.xAxisColor,
        config.yAxisColor,
        config.zAxisColor,
        config.pointDefColor,
        config.pointDefBoneNormalColor,
        config.pointDefBonePassiveColor,
        config.pointDefBoneSelectedColor,
    };
    TAxisColourTable table;
    for (int i = 0; i < TAxisColourTable::kCount; ++i) {
        table.full[i] = ColourFromRGB(source[i]);
        const TColourF& f = table.full[i];
        // Alpha is kept; (1, 0.5, 0, 1) becomes (0.5, 0.25, 0, 1).
        table.half[i] = {f.r * 0.5f, f.g * 0.5f, f.b * 0.5f, f.a};
    }
    return table;
}

TAxisColourTable& AxisColours() {
    // Starts zero-filled until a built table is assigned to it.
    static TAxisColourTable table;
    return table;
}

} // namespace qv
