#pragma once
// Picking animation elements through the element list dialog. The configuration keeps one filter per
// use, so each kind of pick starts on the criteria the user ticked the last time. The studio installs
// its dialog; without one every pick counts as cancelled, so headless runs never wait for anyone.

#include <cstdint>
#include <vector>

namespace qv {

class IAniElmHost;
class TAniElm;

// Which of the configuration's filters a pick uses.
enum class TAniElmFilterUse : int { BinElms, AnaElms, AllElms, ControlEdit };

class IAniElmChooser {
public:
    virtual ~IAniElmChooser() = default;
    // One element of `animation`, starting on `element`; with `withNone` the placeholder choice returns
    // none. False when cancelled.
    virtual bool ChooseElement(IAniElmHost& animation, TAniElm*& element, bool withNone,
                               TAniElmFilterUse filter) = 0;
    // Several elements, in the dialog's list order (the list is cleared first).
    virtual bool ChooseElements(IAniElmHost& animation, std::vector<TAniElm*>& elements,
                                TAniElmFilterUse filter) = 0;
    // The element of a control and its tag colour (red + 256 green + 65536 blue): the placeholder is
    // chosen from the start when no element is given, and returns none.
    virtual bool ChooseControlElement(IAniElmHost& /*animation*/, TAniElm*& /*element*/,
                                      uint32_t& /*tagColour*/) {
        return false;
    }
};

IAniElmChooser* AniElmChooser();
void SetAniElmChooser(IAniElmChooser* chooser);

} // namespace qv
