/*
 * Reads or writes the free-hand window's settings on the window state's element after the base
 * state's own exchange; the defaults given match the field initialisers, so the scroll offsets
 * default to 1 and the selection ends to -1.
 */
#include "anim/freehand_window_state.h"

#include "foundation/xml_document.h"
#include "model/xml_omit.h"

namespace qv {

void TFreeHandWindowState::Exchange(bool loading) {
    TQVXWindowState::Exchange(loading);
    TKQXMLElement* e = Element();
    // Without an element only the base state is exchanged.
    if (!e) return;
    e->ExchangeBool("mouseSampling", false, true, loading, mouseSampling);
    e->ExchangeFloat("zoomW", 1.0, true, loading, zoomW, 4);
    e->ExchangeFloat("zoomH", 1.0, true, loading, zoomH, 4);
    e->ExchangeInt("ofsX", 1, true, loading, ofsX);
    e->ExchangeInt("ofsY", 1, true, loading, ofsY);
    e->ExchangeInt("selStart", -1, true, loading, selStart);
    e->ExchangeInt("selEnd", -1, true, loading, selEnd);
    // Omission applies only when writing.
    if (loading) return;
    for (const char* attr : {"mouseSampling", "zoomW", "zoomH", "ofsX", "ofsY", "selStart", "selEnd"})
        OmitIfEmpty(*e, attr);
}

std::unique_ptr<TQVXWindowState> MakeFreeHandWindowState(IObjectWindow* window) {
    return std::make_unique<TFreeHandWindowState>(window);
}

} // namespace qv
