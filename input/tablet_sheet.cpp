/*
 * Reads and writes a tablet sheet's XML: an Info element with the sheet's size and margin, an
 * Objects list whose element names give each object's kind, and a Groups list that names group
 * numbers. Load parses a file and Read fills the sheet, dropping objects with unknown names or
 * invalid attributes. Write and Save produce the same layout, writing numbers locale-free with at
 * most two decimals. TabletSheetPath looks for a sheet in the user folder first, then among the
 * sheets shipped with the program.
 */
#include "input/tablet_sheet.h"

#include "app/log.h"
#include "foundation/numconv.h"
#include "foundation/text_utils.h"
#include "foundation/xml_document.h"
#include "input/joystick_profile.h"

#include <array>
#include <filesystem>

namespace qv {

namespace {

// The order must match TSheetObjectKind, because the array index is cast to and from the enum.
constexpr std::array<const char*, 8> kElementNames = {"Button",     "Lines",       "Rectangle", "AnaElmCtrl",
                                                      "BinElmCtrl", "PlaybackBar", "SpeedCtrl", "SlomoCtrl"};

// "x, y, ..." into numbers; false when any item is not a number.
bool ReadNumbers(std::string_view text, std::vector<double>& out) {
    out.clear();
    std::vector<std::string> items;
    SplitText(text, ",", items);
    for (const std::string& item : items) {
        double v = 0;
        // Each item is trimmed before parsing, and non-finite values are rejected.
        if (!TryStrToFiniteFloat(Trim(item), v)) return false;
        out.push_back(v);
    }
    return true;
}

// Short locale-free form: at most two decimals, no trailing zeros.
std::string NumberText(double v) {
    std::string s = FloatToStrF(v, 2);
    // Zeros are stripped only after a decimal point. For example, "12.50" becomes "12.5" and
    // "3.00" becomes "3", while "100" stays "100".
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0')
            s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    return s;
}

std::string PairText(double a, double b) {
    return NumberText(a) + "," + NumberText(b);
}

} // namespace

const char* SheetObjectElementName(TSheetObjectKind kind) {
    // There is no range check, so `kind` must be one of the eight kinds.
    return kElementNames[static_cast<size_t>(kind)];
}

bool SheetObjectKindFromName(std::string_view name, TSheetObjectKind& kind) {
    for (size_t i = 0; i < kElementNames.size(); ++i)
        if (name == kElementNames[i]) {
            kind = static_cast<TSheetObjectKind>(i);
            return true;
        }
    return false;
}

bool TTabletSheetObject::HitTest(double px, double py) const {
    // Lines and Rectangle are never hit. The other kinds' edges count as inside.
    if (kind == TSheetObjectKind::Lines || kind == TSheetObjectKind::Rectangle) return false;
    return px >= x && px <= x + w && py >= y && py <= y + h;
}

bool TTabletSheetObject::Read(const TKQXMLElement& e) {
    std::vector<double> v;
    if (kind == TSheetObjectKind::Lines) {
        // Lines need at least two points, which is four numbers, and an even count.
        if (!ReadNumbers(e.GetAttribute("coords"), v) || v.size() < 4 || v.size() % 2 != 0) return false;
        coords = std::move(v);
        return true;
    }
    if (!ReadNumbers(e.GetAttribute("pos"), v) || v.size() != 2) return false;
    x = v[0];
    y = v[1];
    // As the format has it: the sum of the two, not each coordinate.
    if (x + y < 0) return false;
    // Both sizes must be strictly positive.
    if (!ReadNumbers(e.GetAttribute("size"), v) || v.size() != 2 || v[0] <= 0 || v[1] <= 0) return false;
    w = v[0];
    h = v[1];
    if (kind == TSheetObjectKind::Button) command = JoystickCommandFromName(e.GetAttribute("type"));
    if (kind == TSheetObjectKind::AnaElm || kind == TSheetObjectKind::BinElm) {
        // A missing or non-numeric group or index becomes 0.
        group = StrToIntDef(e.GetAttribute("group"), 0);
        index = StrToIntDef(e.GetAttribute("index"), 0);
    }
    return true;
}

void TTabletSheetObject::Write(TKQXMLElement& e) const {
    // Lines write only their coordinates.
    if (kind == TSheetObjectKind::Lines) {
        std::string s;
        for (size_t i = 0; i < coords.size(); ++i)
            s += (i ? "," : "") + NumberText(coords[i]);
        e.SetAttribute("coords", s);
        return;
    }
    e.SetAttribute("pos", PairText(x, y));
    e.SetAttribute("size", PairText(w, h));
    if (kind == TSheetObjectKind::Button) e.SetAttribute("type", JoystickCommandName(command));
    if (kind == TSheetObjectKind::AnaElm || kind == TSheetObjectKind::BinElm) {
        e.SetAttribute("group", IntToStr(group));
        e.SetAttribute("index", IntToStr(index));
    }
}

void TTabletSheet::Clear() {
    fileName.clear();
    loaded = false;
    author.clear();
    description.clear();
    width = height = margin = 0;
    objects.clear();
    groupNames.clear();
}

bool TTabletSheet::Load(const std::string& path, TLog* log) {
    TKQXMLDoc doc;
    const int error = doc.LoadFromFile(path);
    // Any load error reads as a missing root, so Read clears the sheet and returns false.
    // `fileName` is set after Read, because Read's Clear empties it, and it is set even when
    // loading fails.
    const bool ok = Read(error == 0 ? doc.FindChild(kRootName) : nullptr, log);
    fileName = path;
    return ok;
}

bool TTabletSheet::Read(const TKQXMLElement* root, TLog* log) {
    Clear();
    if (!root) return false;
    if (const TKQXMLElement* groups = root->FindChild("Groups")) {
        std::vector<TKQXMLElement*> list;
        groups->ChildrenNamed("Group", list);
        for (const TKQXMLElement* g : list) {
            const std::string_view text = g->GetAttribute("index");
            // A number too long for 64 bits is as much above the cap as any other.
            int64_t index = 0;
            const bool digits =
                !text.empty() && text.find_first_not_of("+0123456789") == std::string_view::npos;
            // Text made only of signs and digits that does not parse is treated as an overflow
            // above the cap and logged. Any other unparseable text becomes group 0. For example,
            // "abc" names group 0.
            if (!TryStrToInt64(text, index)) index = digits ? kMaxGroupIndex + 1 : 0;
            // Negative indexes are skipped without a log.
            if (index < 0) continue;
            if (index > kMaxGroupIndex) {
                if (log)
                    log->AddFmt(llWarning, "Tablet sheet group index %1 is above %2, the group is skipped.",
                                liNone, {std::string(text), IntToStr(kMaxGroupIndex)});
                continue;
            }
            if (static_cast<int>(groupNames.size()) <= index) groupNames.resize(index + 1, "??");
            groupNames[index] = std::string(g->GetAttribute("name"));
        }
    }
    const TKQXMLElement* info = root->FindChild("Info");
    // Without an Info element, or with a non-positive size, the sheet stays not loaded; the group
    // names already read stay filled.
    if (!info) return false;
    author = std::string(info->GetAttribute("author"));
    width = StrToIntDef(info->GetAttribute("width"), 0);
    height = StrToIntDef(info->GetAttribute("height"), 0);
    margin = StrToIntDef(info->GetAttribute("margin"), 0);
    if (const TKQXMLElement* d = info->FindChild("Description")) description = std::string(d->Text());
    if (width <= 0 || height <= 0) return false;
    if (const TKQXMLElement* list = root->FindChild("Objects"))
        for (const TKQXMLElement* e = list->FirstChild(); e; e = e->Next()) {
            TTabletSheetObject object;
            // Elements with unknown names are skipped without a log, and objects whose attributes
            // fail Read are dropped.
            if (!SheetObjectKindFromName(e->Name(), object.kind)) continue;
            if (object.Read(*e)) objects.push_back(std::move(object));
        }
    loaded = true;
    return true;
}

void TTabletSheet::Write(TKQXMLElement& root) const {
    // Info, Objects and Groups are appended to `root` in this order, so `root` should start empty.
    TKQXMLElement* info = root.AddElement("Info");
    info->SetAttribute("author", author);
    info->SetAttribute("width", IntToStr(width));
    info->SetAttribute("height", IntToStr(height));
    info->SetAttribute("margin", IntToStr(margin));
    if (!description.empty()) info->AddElement("Description", description);
    TKQXMLElement* list = root.AddElement("Objects");
    for (const TTabletSheetObject& o : objects)
        o.Write(*list->AddElement(SheetObjectElementName(o.kind)));
    TKQXMLElement* groups = root.AddElement("Groups");
    for (size_t i = 0; i < groupNames.size(); ++i) {
        if (groupNames[i] == "??") continue;
        TKQXMLElement* g = groups->AddElement("Group");
        g->SetAttribute("index", IntToStr(static_cast<int64_t>(i)));
        g->SetAttribute("name", groupNames[i]);
    }
}

bool TTabletSheet::Save(const std::string& path, std::string* error) const {
    TKQXMLDoc doc;
    doc.AddDeclaration();
    Write(*doc.AddElement(kRootName));
    return doc.SaveToFile(path, error);
}

} // namespace qv

namespace qv {

std::string TabletSheetPath(const std::string& userFolder, const std::string& programFolder,
                            const std::string& name) {
    // The error code keeps a missing folder from throwing; such a folder just counts as not having
    // the file.
    std::error_code ec;
    // The name is appended directly to each folder, so the folders need a trailing separator. When
    // neither file exists, the user folder's path is returned.
    if (std::filesystem::is_regular_file(userFolder + name, ec)) return userFolder + name;
    const std::string shipped = programFolder + "tabletSheets/" + name;
    if (std::filesystem::is_regular_file(shipped, ec)) return shipped;
    return userFolder + name;
}

} // namespace qv
