/*
 * Builds and serves the minifig generator's candidate lists, and holds its static slot table, name
 * defaults and saved settings. BuildPartLists reads the generator XML. ReadSlot turns each slot
 * element into candidates: it matches Include masks against the files indexed under the parts
 * folder, removes Exclude matches, picks a default and reads each file's title as its description.
 * Entries, FindCandidate and the slot helpers read those lists. The name functions fall back to
 * translated captions, and Exchange loads and saves the options, names and templates in one
 * element.
 */
#include "rig/minifig_gen.h"

#include "app/config.h"
#include "app/language.h"
#include "app/log.h"
#include "foundation/file_search.h"
#include "foundation/numconv.h"
#include "foundation/text_utils.h"
#include "foundation/xml_document.h"
#include "ldraw/ld_names.h"
#include "model/object_data.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

namespace qv {

namespace {

// Element, caption, none allowed, attach points (the first links to the parent, except the torso's).
const std::array<TMiniFigSlotInfo, mfsCount> kSlots{{
    {"Head", mkHead, true, {{{"neckAso"}, {"headAso", mfsHeadAso}}}},
    {"Torso",
     mkTorso,
     false,
     {{{"neckAso", mfsNeckAso}, {"leftArm", mfsLeftArm}, {"rightArm", mfsRightArm}, {"hips", mfsHips}}}},
    {"Hips", mkHips, true, {{{"torso"}, {"leftLeg", mfsLeftLeg}, {"rightLeg", mfsRightLeg}}}},
    {"HeadAso", mkHeadAso, true, {{{"head"}, {"headClipOn", mfsHeadClipOn}}}},
    {"HeadClipOn", mkHeadClipOn, true, {{{"headAso"}}}},
    {"NeckAso", mkNeckAso, true, {{{"torso"}, {"head", mfsHead}}}},
    {"LeftArm", mkLeftArm, true, {{{"torso"}, {"hand", mfsLeftHand}}}},
    {"RightArm", mkRightArm, true, {{{"torso"}, {"hand", mfsRightHand}}}},
    {"LeftHand", mkLeftHand, true, {{{"arm"}}}},
    {"RightHand", mkRightHand, true, {{{"arm"}}}},
    {"LeftLeg", mkLeftLeg, true, {{{"hips"}}}},
    {"RightLeg", mkRightLeg, true, {{{"hips"}}}},
}};

// Indexed by the same number as kMiniFigPartNameAttrs, so the two arrays must keep the same order;
// kJointNameKeys pairs with kMiniFigJointNameAttrs in the same way.
const std::array<TMsgKey, 12> kPartNameKeys{mkMFGHead, mkMFGHeadClipOn, mkMFGTorso,    mkMFGLeftArm,
                                            mkMFGArm,  mkMFGRightArm,   mkMFGLeftHand, mkMFGRightHand,
                                            mkMFGHand, mkMFGLeftLeg,    mkMFGRightLeg, mkMFGLeg};
const std::array<TMsgKey, 8> kJointNameKeys{mkMFGHead,     mkMFGHeadClipOn, mkMFGLeftArm, mkMFGRightArm,
                                            mkMFGLeftHand, mkMFGRightHand,  mkMFGLeftLeg, mkMFGRightLeg};

// Removes spaces only; tabs and other blanks stay.
std::string WithoutBlanks(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != ' ') out += c;
    return out;
}

// Lowers the first byte only, e.g. "Minifig" becomes "minifig". An empty text is returned
// unchanged.
std::string LowerFirst(std::string text) {
    if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

// Items that do not parse are skipped rather than failing the whole text. So "1, x, 3" gives two
// numbers, which ReadPlace then ignores as the wrong count.
std::vector<double> Numbers(std::string_view text) {
    std::vector<std::string> items;
    SplitText(text, ",", items);
    std::vector<double> out;
    for (const std::string& item : items) {
        double v = 0;
        if (TryStrToFloat(Trim(item), v)) out.push_back(v);
    }
    return out;
}

// Reads "<name>Pos" and "<name>Ori" of `e` into `place` where present.
void ReadPlace(const TKQXMLElement& e, const char* name, TMiniFigAttachPlace& place) {
    const std::vector<double> p = Numbers(e.GetAttribute(std::string(name) + "Pos"));
    // A position is taken only with exactly three numbers, and an orientation only with nine,
    // filled row by row (o[3r+c]) into a fresh identity. Anything else leaves the previous value.
    if (p.size() == 3) place.position = Vec3(float(p[0]), float(p[1]), float(p[2]));
    const std::vector<double> o = Numbers(e.GetAttribute(std::string(name) + "Ori"));
    if (o.size() == 9) {
        place.orientation = MatrixIdentity();
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                place.orientation(r, c) = o[static_cast<size_t>(3 * r + c)];
    }
}

// The slot-level or Include-level values every candidate takes.
void ReadValues(const TKQXMLElement& e, int slot, TMiniFigLDPart& rec) {
    // Attribute names come from the slot's attach names, e.g. "neckAsoPos" and "hipsOri" for the
    // torso. A defColor that does not parse keeps the earlier colour. This runs first for the slot
    // element and then for an Include on a copy, so Include values override the slot's.
    const TMiniFigSlotInfo& info = MiniFigSlot(slot);
    for (int i = 0; i < info.AttachCount(); ++i)
        ReadPlace(e, info.attach[static_cast<size_t>(i)].name, rec.attach[static_cast<size_t>(i)]);
    if (const std::string_view c = e.GetAttribute("defColor"); !c.empty())
        rec.defColor = StrToIntDef(Trim(c), rec.defColor);
    if (const std::string_view j = e.GetAttribute("jointRot"); !j.empty())
        rec.jointRot = TMiniFigJointRot::Parse(std::string(j));
}

// Returns -1 when the time cannot be read, so an unreadable file compares equal to an earlier
// unreadable attempt.
int64_t ModTime(const std::string& file) {
    std::error_code ec;
    const auto t = std::filesystem::last_write_time(file, ec);
    return ec ? -1 : static_cast<int64_t>(t.time_since_epoch().count());
}

} // namespace

// Counts the entries up to the first one without a name, at most kMiniFigMaxAttach.
int TMiniFigSlotInfo::AttachCount() const {
    int n = 0;
    while (n < kMiniFigMaxAttach && attach[static_cast<size_t>(n)].name)
        ++n;
    return n;
}

int TMiniFigSlotInfo::AttachOf(int child) const {
    for (int i = 0; i < AttachCount(); ++i)
        if (attach[static_cast<size_t>(i)].child == child) return i;
    return -1;
}

const TMiniFigSlotInfo& MiniFigSlot(int slot) {
    return kSlots[static_cast<size_t>(slot)];
}

// Returns the first slot that lists `slot` as an attach child. The torso, which no slot lists,
// gives -1.
int MiniFigParentSlot(int slot) {
    for (int s = 0; s < mfsCount; ++s)
        if (kSlots[static_cast<size_t>(s)].AttachOf(slot) >= 0) return s;
    return -1;
}

// The key at position n belongs to the group whose value is n.
TMsgKey MiniFigColorGroupCaption(TMiniFigColorGroup group) {
    static constexpr std::array<TMsgKey, 8> keys{mkEverything, mkClothes,       mkLegs,
                                                 mkArms,       mkTrousers,      mkEverythingExceptSkin,
                                                 mkSkin,       mkHeadAndNeckAso};
    return keys[static_cast<size_t>(group)];
}

std::vector<int> MiniFigColorGroupSlots(TMiniFigColorGroup group) {
    switch (group) {
    case TMiniFigColorGroup::Everything: {
        std::vector<int> all;
        for (int s = 0; s < mfsCount; ++s)
            all.push_back(s);
        return all;
    }
    case TMiniFigColorGroup::Clothes:
        return {mfsTorso, mfsHips, mfsLeftArm, mfsRightArm, mfsLeftLeg, mfsRightLeg};
    case TMiniFigColorGroup::Legs:
        return {mfsLeftLeg, mfsRightLeg};
    case TMiniFigColorGroup::Arms:
        return {mfsLeftArm, mfsRightArm};
    case TMiniFigColorGroup::Trousers:
        return {mfsHips, mfsLeftLeg, mfsRightLeg};
    case TMiniFigColorGroup::EverythingExceptSkin:
        return {mfsTorso,   mfsHips,     mfsHeadAso, mfsHeadClipOn, mfsNeckAso,
                mfsLeftArm, mfsRightArm, mfsLeftLeg, mfsRightLeg};
    case TMiniFigColorGroup::Skin:
        return {mfsHead, mfsLeftHand, mfsRightHand};
    case TMiniFigColorGroup::HeadAndNeckAso:
        return {mfsHeadAso, mfsHeadClipOn, mfsNeckAso};
    // Any other group value gives no slots, so ApplyColorGroup then changes nothing.
    default:
        return {};
    }
}

// Colours 0 to 15 move up by 32 when transparent, and 32 to 47 move back down when not: 4 becomes
// 36, and 36 becomes 4. All other colours pass unchanged.
int MiniFigTransparentColor(int colour, bool transparent) {
    if (transparent && colour >= 0 && colour < 16) return colour + 32;
    if (!transparent && colour >= 32 && colour < 48) return colour - 32;
    return colour;
}

// The % operator keeps the sign of the dividend, so negative results are lifted: -90 gives 270,
// and 725 gives 5.
int NormalizeMiniFigAngle(int angle) {
    const int a = angle % 360;
    return a < 0 ? a + 360 : a;
}

// The format is "axis, min, max", e.g. "y, -45, 90" gives axis 1 with a range of -45 to 90. The
// axis letter may be lower case. An empty first item, or one that is not X, Y or Z, returns the
// default record. A missing or unparsable min or max keeps its default.
TMiniFigJointRot TMiniFigJointRot::Parse(const std::string& text) {
    TMiniFigJointRot r;
    std::vector<std::string> items;
    SplitText(text, ",", items);
    if (items.empty()) return r;
    const std::string first = UpperCase(Trim(items[0]));
    if (first.empty() || first[0] < 'X' || first[0] > 'Z') return r;
    r.axis = first[0] - 'X';
    double v = 0;
    if (items.size() > 1 && TryStrToFloat(Trim(items[1]), v)) r.min = v;
    if (items.size() > 2 && TryStrToFloat(Trim(items[2]), v)) r.max = v;
    return r;
}

// Orientation comes first, then translation. PlaceChild inverts this matrix to bring a link point
// onto its attach point.
TMatrix4 TMiniFigAttachPlace::Matrix() const {
    return MatrixMultiply(orientation, MatrixTranslation(position.x, position.y, position.z));
}

const std::array<const char*, 12> kMiniFigPartNameAttrs{"head", "headExt",  "torso",    "leftArm",
                                                        "arm",  "rightArm", "leftHand", "rightHand",
                                                        "hand", "leftLeg",  "rightLeg", "leg"};
const std::array<const char*, 8> kMiniFigJointNameAttrs{"head",     "headExt",   "leftArm", "rightArm",
                                                        "leftHand", "rightHand", "leftLeg", "rightLeg"};

// An empty configured name falls back to the translated caption, with spaces removed and the first
// letter lowered. Part names keep their first letter; joint names lower it, like this one.
std::string MiniFigActorName(const TMiniFigNames& names) {
    return names.actorName.empty() ? LowerFirst(WithoutBlanks(KeyText(mkMFGMinifig))) : names.actorName;
}

std::string MiniFigPartName(const TMiniFigNames& names, int which) {
    const std::string& set = names.parts[static_cast<size_t>(which)];
    return set.empty() ? WithoutBlanks(KeyText(kPartNameKeys[static_cast<size_t>(which)])) : set;
}

std::string MiniFigJointName(const TMiniFigNames& names, int which) {
    const std::string& set = names.joints[static_cast<size_t>(which)];
    return set.empty() ? LowerFirst(WithoutBlanks(KeyText(kJointNameKeys[static_cast<size_t>(which)]))) : set;
}

// The title is taken from the first line whose first non-blank characters are "0" followed by a
// space or tab, e.g. "0 Minifig Head" gives "Minifig Head". An unreadable file, or one without
// such a line, gives an empty text.
std::string MiniFigTitleOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        std::string t = TrimLeft(line);
        if (t.size() >= 2 && t[0] == '0' && (t[1] == ' ' || t[1] == '\t')) return Trim(t.substr(2));
    }
    return {};
}

// Returns the configured file when it exists as a regular file, otherwise miniFigGen.xml in the
// program folder, whose existence is not checked.
std::string TMiniFigGenMan::GeneratorFile(const TConfig& config) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(config.MiniFigGenFile(), ec)) return config.MiniFigGenFile();
    return config.ProgramFolder() + "miniFigGen.xml";
}

void TMiniFigGenMan::BuildPartLists(const std::string& file, const std::string& partsFolder,
                                    TLDFolderIndex& index, TLog& log) {
    // Skips the work when the lists were built from the same path with the same modification time.
    // The stamp and path are recorded before loading, so a file that fails to open is not retried
    // until its time changes.
    const int64_t stamp = ModTime(file);
    if (built_ && stamp == stamp_ && file == builtFrom_) return;
    TLogBlock block(log, llInfo,
                    FormatMsg(built_ ? "Regenerating miniFig part lists from \"%1\" (File date changed since "
                                       "last time)"
                                     : "Generating miniFig part lists from \"%1\"",
                              {file}));
    for (auto& list : lists_)
        list.clear();
    defaults_.fill(-1);
    built_ = true;
    stamp_ = stamp;
    builtFrom_ = file;
    TKQXMLDoc doc;
    const TKQXMLElement* root = nullptr;
    // Only a root element named QuarvenithMiniFigGen is accepted. Otherwise every list stays empty
    // and every default stays -1.
    if (doc.LoadFromFile(file) == kXmlOk) root = doc.FindChild("QuarvenithMiniFigGen");
    if (!root) {
        block.CloseWith(llError, FormatMsg("Failed opening \"%1\", all part lists are empty.", {file}));
        return;
    }
    size_t total = 0;
    // A slot without its element keeps an empty list.
    for (int slot = 0; slot < mfsCount; ++slot)
        if (const TKQXMLElement* e = root->FindChild(MiniFigSlot(slot).element)) {
            ReadSlot(slot, *e, partsFolder, index);
            total += lists_[static_cast<size_t>(slot)].size();
        }
    log.AddFmt(llDetail, "%1 parts added", liNone, {IntToStr(static_cast<int64_t>(total))});
}

void TMiniFigGenMan::ReadSlot(int slot, const TKQXMLElement& element, const std::string& partsFolder,
                              TLDFolderIndex& index) {
    std::vector<TMiniFigLDPart>& list = lists_[static_cast<size_t>(slot)];
    TMiniFigLDPart base;
    ReadValues(element, slot, base);
    // With no parts folder the file set is empty and no Include matches anything. Names are sorted
    // case-insensitively, which fixes the candidate order within each Include.
    const auto& files =
        partsFolder.empty() ? std::unordered_map<std::string, std::string>{} : index.FilesOf(partsFolder);
    std::vector<std::string> names;
    for (const auto& [folded, real] : files)
        names.push_back(real);
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return LowerCase(a) < LowerCase(b); });
    // Includes are handled in document order, and a file already listed is not added again, so the
    // first matching Include fixes that file's values. Each mask gets ".dat" appended, so "head*"
    // matches "head01.dat".
    for (const TKQXMLElement* c = element.FirstChild(); c; c = c->Next()) {
        const std::string mask = std::string(c->GetAttribute("mask")) + ".dat";
        if (c->Name() == "Include") {
            TMiniFigLDPart rec = base;
            ReadValues(*c, slot, rec);
            for (const std::string& name : names)
                if (MatchesWildcard(name, mask) && FindCandidate(slot, name) < 0) {
                    rec.fileName = name;
                    list.push_back(rec);
                }
        }
    }
    // Excludes run after all Includes, wherever they stand in the element, and can remove files
    // added by any Include.
    for (const TKQXMLElement* c = element.FirstChild(); c; c = c->Next())
        if (c->Name() == "Exclude") {
            const std::string mask = std::string(c->GetAttribute("mask")) + ".dat";
            std::erase_if(list, [&](const TMiniFigLDPart& p) { return MatchesWildcard(p.fileName, mask); });
        }
    // The default attribute lists names separated by "?". The first name that is a candidate and
    // can be found in the parts folder becomes the default; if none qualifies, it stays -1. This
    // runs after the Excludes, so the index is final.
    std::vector<std::string> preferred;
    SplitText(element.GetAttribute("default"), "?", preferred);
    for (const std::string& name : preferred) {
        const int i = FindCandidate(slot, Trim(name) + ".dat");
        if (i >= 0 && !index.FindFile(partsFolder, list[static_cast<size_t>(i)].fileName).empty()) {
            defaults_[static_cast<size_t>(slot)] = i;
            break;
        }
    }
    // Every candidate file is opened to read its title, so building takes longer as the number of
    // candidates grows.
    for (TMiniFigLDPart& p : list)
        p.description = MiniFigTitleOf(index.FindFile(partsFolder, p.fileName));
}

// Returns the first candidate whose name matches by SameText, or -1.
int TMiniFigGenMan::FindCandidate(int slot, const std::string& fileName) const {
    const auto& list = lists_[static_cast<size_t>(slot)];
    for (size_t i = 0; i < list.size(); ++i)
        if (SameText(list[i].fileName, fileName)) return static_cast<int>(i);
    return -1;
}

// Works on the trimmed, lowercased description: "~moved…" ranks 2; any other "~" or "_" start, or
// "obsolete" anywhere, ranks 1; everything else ranks 0.
int MiniFigCandidateRank(const std::string& description) {
    const std::string d = LowerCase(Trim(description));
    if (d.starts_with("~moved")) return 2;
    if (d.starts_with("~") || d.starts_with("_") || d.find("obsolete") != std::string::npos) return 1;
    return 0;
}

std::vector<std::string> TMiniFigGenMan::Entries(int slot, const std::string& filter,
                                                 std::vector<int>& indexes) const {
    std::vector<std::string> out;
    indexes.clear();
    const std::string f = LowerCase(filter);
    // Makes three passes, one per rank, so file order holds within each rank. The filter is a
    // lowercase substring test on "description (file)". `indexes` runs parallel to the result. The
    // none entry, with index -1, is appended last and is never filtered.
    const auto& list = lists_[static_cast<size_t>(slot)];
    // Current parts first; obsolete ones and those moved to another number follow, in file order.
    for (int rank = 0; rank <= 2; ++rank)
        for (size_t i = 0; i < list.size(); ++i) {
            if (MiniFigCandidateRank(list[i].description) != rank) continue;
            std::string entry = list[i].description + " (" + list[i].fileName + ")";
            if (!f.empty() && LowerCase(entry).find(f) == std::string::npos) continue;
            out.push_back(std::move(entry));
            indexes.push_back(static_cast<int>(i));
        }
    if (MiniFigSlot(slot).noneAllowed) {
        out.push_back("(" + KeyText(mkNone) + ")");
        indexes.push_back(-1);
    }
    return out;
}

int TMiniFigGenMan::FindTemplate(const std::string& name) const {
    for (size_t i = 0; i < templates.size(); ++i)
        if (SameText(templates[i].name, name)) return static_cast<int>(i);
    return -1;
}

// A template with the same name (by SameText) is replaced in place and keeps its index; otherwise
// it is appended.
int TMiniFigGenMan::AddTemplate(TMiniFigTemplate tpl) {
    if (const int i = FindTemplate(tpl.name); i >= 0) {
        templates[static_cast<size_t>(i)] = std::move(tpl);
        return i;
    }
    templates.push_back(std::move(tpl));
    return static_cast<int>(templates.size()) - 1;
}

void TMiniFigGenMan::Exchange(TKQXMLElement& element, bool loading) {
    // On load, an absent attribute gives an empty value. On save, an empty value removes the
    // attribute instead of writing it.
    auto text = [&](TKQXMLElement& e, const char* name, std::string& value) {
        if (loading)
            value = std::string(e.GetAttribute(name));
        else if (value.empty())
            e.RemoveAttribute(name);
        else
            e.SetAttribute(name, value);
    };
    if (loading) {
        const std::string_view r = element.GetAttribute("rotate");
        // A missing rotate attribute counts as true; otherwise only "true" or "1" set it. The
        // angle is normalized to 0–359, and a non-number reads as 0.
        rotate = r.empty() || SameText(r, "true") || r == "1";
        angle = NormalizeMiniFigAngle(StrToIntDef(element.GetAttribute("angle"), 0));
    } else {
        element.SetAttribute("rotate", rotate ? "true" : "false");
        element.SetAttribute("angle", IntToStr(angle));
    }
    text(element, "actorName", names.actorName);
    // FindOrAddChild also runs on load, so loading adds empty PartNames, JointNames and Templates
    // elements when they are absent.
    TKQXMLElement& parts = *element.FindOrAddChild("PartNames");
    for (size_t i = 0; i < names.parts.size(); ++i)
        text(parts, kMiniFigPartNameAttrs[i], names.parts[i]);
    TKQXMLElement& joints = *element.FindOrAddChild("JointNames");
    for (size_t i = 0; i < names.joints.size(); ++i)
        text(joints, kMiniFigJointNameAttrs[i], names.joints[i]);
    TKQXMLElement& list = *element.FindOrAddChild("Templates");
    std::vector<TKQXMLElement*> items;
    list.ChildrenNamed("Template", items);
    if (loading) {
        templates.clear();
        for (TKQXMLElement* t : items) {
            TMiniFigTemplate tpl{.name = std::string(t->GetAttribute("name"))};
            // A slot missing from a template keeps the template's default file and colour. A
            // non-numeric colorNr reads as 0.
            for (int s = 0; s < mfsCount; ++s)
                if (const TKQXMLElement* e = t->FindChild(MiniFigSlot(s).element)) {
                    tpl.file[static_cast<size_t>(s)] = std::string(e->GetAttribute("LDPartName"));
                    tpl.color[static_cast<size_t>(s)] = StrToIntDef(e->GetAttribute("colorNr"), 0);
                }
            templates.push_back(std::move(tpl));
        }
        return;
    }
    // Existing elements are reused in order, missing ones added and surplus ones removed.
    for (size_t i = templates.size(); i < items.size(); ++i)
        list.Remove(items[i]);
    for (size_t i = 0; i < templates.size(); ++i) {
        TKQXMLElement* t = i < items.size() ? items[i] : list.AddElement("Template");
        t->SetAttribute("name", templates[i].name);
        // Every slot element is written, including those with empty file names.
        for (int s = 0; s < mfsCount; ++s) {
            TKQXMLElement* e = t->FindOrAddChild(MiniFigSlot(s).element);
            e->SetAttribute("LDPartName", templates[i].file[static_cast<size_t>(s)]);
            e->SetAttribute("colorNr", IntToStr(templates[i].color[static_cast<size_t>(s)]));
        }
    }
}

} // namespace qv
