#pragma once
// A tablet sheet: the printed layout of buttons, bars, speed controls and element controls that lies on
// the tablet. Positions and sizes are millimetres from the sheet's inner corner (inside the margin).

#include <string>
#include <vector>

namespace qv {

class TKQXMLElement;
class TLog;

enum class TSheetObjectKind { Button, Lines, Rectangle, AnaElm, BinElm, PlaybackBar, SpeedCtrl, SlomoCtrl };

// The element name of a kind in sheet files; and back (false for an unknown name).
const char* SheetObjectElementName(TSheetObjectKind kind);
bool SheetObjectKindFromName(std::string_view name, TSheetObjectKind& kind);

// What an element control does between press and release.
enum class TAnaZone { None, Jog, Step, Rest, Slider };

struct TTabletSheetObject {
    TSheetObjectKind kind = TSheetObjectKind::Rectangle;
    double x = 0, y = 0, w = 0, h = 0; // rectangle-based kinds
    std::vector<double> coords;        // Lines: x1, y1, x2, y2, ...
    int group = 0, index = 0;          // element controls
    int command = 0;                   // Button: a playback command
    // Control state between press and release.
    double pressX = 0, pressY = 0, lastX = 0, lastY = 0, pressValue = 0;
    TAnaZone zone = TAnaZone::None;

    bool IsControl() const { return kind >= TSheetObjectKind::AnaElm; }
    bool Horizontal() const { return w > h; }
    // Rectangle-based objects accept points inside or on their rectangle; lines and rectangles never.
    bool HitTest(double px, double py) const;
    // Reads the attributes; false when the object is not usable (it is then left out of the sheet).
    bool Read(const TKQXMLElement& e);
    void Write(TKQXMLElement& e) const;
};

class TTabletSheet {
public:
    // A group index above this is skipped with a warning: the name list must not grow without bound.
    static constexpr int kMaxGroupIndex = 1000;
    static constexpr const char* kDefaultName = "genericA5_Nr1.xml";
    static constexpr const char* kRootName = "QuarvenithTabletSheet";

    std::string fileName;
    bool loaded = false;
    std::string author, description;
    int width = 0, height = 0, margin = 0;
    std::vector<TTabletSheetObject> objects;
    std::vector<std::string> groupNames; // "??" for numbers not named

    void Clear();
    // Loads a file; false (loaded false) when it is not a valid sheet. Warnings go to `log` when given.
    bool Load(const std::string& path, TLog* log = nullptr);
    // Reads a parsed document (Load's second half).
    bool Read(const TKQXMLElement* root, TLog* log = nullptr);
    void Write(TKQXMLElement& root) const;
    bool Save(const std::string& path, std::string* error = nullptr) const;
    int GroupCount() const { return static_cast<int>(groupNames.size()); }
};

} // namespace qv

namespace qv {

// The file of a sheet by name: the user's tablet sheet folder first, else the sheets the program ships
// (the program folder's "tabletSheets/"). Both folders end with "/".
std::string TabletSheetPath(const std::string& userFolder, const std::string& programFolder,
                            const std::string& name);

} // namespace qv
