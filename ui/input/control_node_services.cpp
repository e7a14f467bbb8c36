/*
 * Builds the studio's callbacks for control nodes. One asks the global element chooser for a
 * control element and its colour. The other opens Qt's colour dialog. Both return false when
 * nothing is chosen, which leaves the caller's values as they were.
 */
#include "ui/input/control_node_services.h"

#include "anim/animation.h"
#include "anim/element_chooser.h"
#include "input/control_panel_nodes.h"

#include <QApplication>
#include <QColorDialog>

namespace qv {

std::shared_ptr<const TControlNodeServices> StudioControlNodeServices() {
    auto services = std::make_shared<TControlNodeServices>();
    services->chooseElement = [](TAnimation& animation, TAniElm*& element, uint32_t& colour) {
        IAniElmChooser* chooser = AniElmChooser();
        return chooser && chooser->ChooseControlElement(animation, element, colour);
    };
    services->chooseColour = [](uint32_t& colour) {
        // Colours are packed with red in the low byte: 0x00336699 gives red 0x99, green 0x66, blue
        // 0x33.
        const QColor start(int(colour & 0xFFu), int((colour >> 8) & 0xFFu), int((colour >> 16) & 0xFFu));
        const QColor chosen = QColorDialog::getColor(start, QApplication::activeWindow());
        if (!chosen.isValid()) return false;
        colour = uint32_t(chosen.red()) | uint32_t(chosen.green()) << 8 | uint32_t(chosen.blue()) << 16;
        return true;
    };
    return services;
}

} // namespace qv
