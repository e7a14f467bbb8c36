/*
 * Converts between a suggestion package's objects and its XML document. Reading replaces the
 * package's children with parts and points built from the elements and parses positions and
 * orientations from comma-separated numbers. It then renames blank or clashing names, first among
 * the parts and then among each part's points, and reports each rename both as a warning line and
 * in the log. Writing clears the document and rebuilds it in child order, leaving out empty notes,
 * empty author fields, a false ignoreSubParts and an identity orientation; SugDBPackageText does
 * this into a fresh document and returns its text.
 */
#include "sugdb/sugdb_file.h"

#include "app/key_text.h"
#include "app/log.h"
#include "app/message_keys.h"
#include "foundation/numconv.h"
#include "foundation/path_utils.h"
#include "foundation/text_utils.h"
#include "foundation/xml_document.h"
#include "sugdb/sugdb_objects.h"

namespace qv {

namespace {

// Items that are empty after trimming are dropped, and an item that does not parse becomes 0. For
// example, "1, , x,2" gives 1, 0, 2.
std::vector<double> Numbers(const std::string& text) {
    std::vector<std::string> items;
    SplitText(text, ",", items);
    std::vector<double> values;
    for (const std::string& item : items)
        if (const std::string t = Trim(item); !t.empty()) values.push_back(StrToFloatDef(t, 0));
    return values;
}

// Each value goes through FloatToStrF with 4 digits, and the items are joined with a comma and a
// space.
std::string Joined(const std::vector<double>& values) {
    std::vector<std::string> items;
    for (double v : values)
        items.push_back(FloatToStrF(v, 4));
    return JoinText(items, ", ");
}

// "parts\" from other systems and "parts" without a delimiter both become "parts/".
std::string BaseDirFromText(std::string_view text) {
    // A blank text stays empty instead of becoming a lone separator.
    const std::string dir = NormalizeSeparators(Trim(text));
    return dir.empty() ? dir : WithSeparator(dir);
}

// Renames the children of `parent` whose names are empty or taken by a sibling, in child order.
template <class T>
void EnforceUniqueNames(TQVXObject& parent, const std::string& typeText, const std::string& format,
                        std::vector<std::string>& warnings) {
    for (int i = 0; i < parent.ChildCount(); ++i) {
        auto* child = dynamic_cast<T*>(parent.ChildAt(i));
        if (!child) continue;
        const std::string old = child->name;
        // A child keeps its name when that name is not blank and FindChildByName, given the child
        // itself, finds no match.
        if (!Trim(old).empty() && !parent.FindChildByName(old, child, true)) continue;
        // Blank names are rebuilt from the type text and clashing names from the old name;
        // UniqueChildName picks the free variant.
        const std::string base = Trim(old).empty() ? typeText : old;
        child->name = parent.UniqueChildName(base, child, true, true);
        // The warning carries the old name, which may be blank, and the new name.
        warnings.push_back(FormatMsg(format, {old, child->name}));
        Logger().AddFmt(llWarning, format, liNone, {old, child->name});
    }
}

} // namespace

std::string SugDBPositionText(const TVec3& v) {
    return Joined({v.x, v.y, v.z});
}

TVec3 SugDBPositionFromText(const std::string& text) {
    const std::vector<double> n = Numbers(text);
    TVec3 v{};
    // Missing components stay 0, and any values after the third are ignored.
    if (n.size() > 0) v.x = static_cast<float>(n[0]);
    if (n.size() > 1) v.y = static_cast<float>(n[1]);
    if (n.size() > 2) v.z = static_cast<float>(n[2]);
    return v;
}

std::string SugDBOrientationText(const TMatrix4& m) {
    std::vector<double> values;
    bool identity = true;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            values.push_back(m(r, c));
            // Identity is judged on the 4-decimal text. A matrix that differs from the identity
            // only past the fourth decimal therefore writes as empty and reads back as the exact
            // identity.
            identity = identity && FloatToStrF(m(r, c), 4) == FloatToStrF(r == c ? 1.0 : 0.0, 4);
        }
    return identity ? std::string() : Joined(values);
}

TMatrix4 SugDBOrientationFromText(const std::string& text) {
    TMatrix4 m = MatrixIdentity();
    const std::vector<double> n = Numbers(text);
    // Any count other than 9, including a partial list, gives the identity. Only the upper-left 3
    // x 3 is ever set; the rest keeps the identity values.
    if (n.size() != 9) return m;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m(r, c) = n[static_cast<size_t>(3 * r + c)];
    return m;
}

bool ReadSugDBPackage(const TKQXMLDoc& doc, TSuggestionDBPackage& package,
                      std::vector<std::string>& warnings) {
    const TKQXMLElement* root = doc.FindChild(kSugDBRoot);
    // Returns before touching the package, so a document without the root leaves the package's
    // children and settings as they were.
    if (!root) return false;
    package.DeleteAllChildren();
    // A missing attribute is false: such packages name an absolute folder.
    package.base.relativeToLDraw = root->GetAttribute("relativeToLDraw") == "true";
    package.base.baseDir = BaseDirFromText(root->GetAttribute("baseDir"));
    // A missing Note or Author element clears the fields instead of keeping their earlier values.
    const TKQXMLElement* note = root->FindChild("Note");
    package.note = note ? std::string(note->Text()) : std::string();
    const TKQXMLElement* author = root->FindChild("Author");
    package.authorName = author ? std::string(author->GetAttribute("name")) : std::string();
    package.authorEmail = author ? std::string(author->GetAttribute("email")) : std::string();
    package.authorWebsite = author ? std::string(author->GetAttribute("website")) : std::string();
    const TKQXMLElement* parts = root->FindChild("Parts");
    std::vector<TKQXMLElement*> partElements;
    // Without a Parts element the list stays empty, and the package ends up with no parts.
    if (parts) parts->ChildrenNamed("Part", partElements);
    for (const TKQXMLElement* e : partElements) {
        auto& part = package.AddChild<TSuggestionDBPart>();
        part.name = e->GetAttribute("name");
        part.ignoreSubParts = e->GetAttribute("ignoreSubParts") == "true";
        part.fileName = NormalizeSeparators(e->GetAttribute("fileName"));
        if (const TKQXMLElement* n = e->FindChild("Note")) part.note = n->Text();
        std::vector<TKQXMLElement*> pointElements;
        if (const TKQXMLElement* points = e->FindChild("Points"))
            points->ChildrenNamed("Point", pointElements);
        for (const TKQXMLElement* pe : pointElements) {
            auto& point = part.AddChild<TSuggestionDBPoint>();
            point.name = pe->GetAttribute("name");
            if (const TKQXMLElement* n = pe->FindChild("Note")) point.note = n->Text();
            const TMatrix4 orientation =
                SugDBOrientationFromText(std::string(pe->GetAttribute("orientation")));
            point.Def().Set(SugDBPositionFromText(std::string(pe->GetAttribute("position"))), &orientation);
        }
    }
    // Parts are renamed across the whole package, but points only within each part, so two parts
    // may have points with the same name.
    EnforceUniqueNames<TSuggestionDBPart>(
        package, KeyText(mkSugDBPart),
        "Part connection info \"%1\" name changed to \"%2\" to enforce unique names within file.", warnings);
    for (int i = 0; i < package.PartCount(); ++i)
        EnforceUniqueNames<TSuggestionDBPoint>(
            *package.Part(i), KeyText(mkSugDBPoint),
            "Connection info \"%1\" name changed to \"%2\" to enforce unique names within part.", warnings);
    return true;
}

void WriteSugDBPackage(const TSuggestionDBPackage& package, TKQXMLDoc& doc) {
    doc.Clear();
    doc.AddDeclaration();
    TKQXMLElement* root = doc.AddElement(kSugDBRoot);
    root->SetAttribute("strucVer", "1.0");
    // Always written: a missing attribute would read back as false and turn the package absolute.
    root->SetAttribute("relativeToLDraw", package.base.relativeToLDraw ? "true" : "false");
    root->SetAttribute("baseDir", NormalizeSeparators(package.base.baseDir));
    if (!package.note.empty()) root->AddElement("Note", package.note);
    // The Author element is written even when all three of its attributes are empty.
    TKQXMLElement* author = root->AddElement("Author");
    if (!package.authorName.empty()) author->SetAttribute("name", package.authorName);
    if (!package.authorEmail.empty()) author->SetAttribute("email", package.authorEmail);
    if (!package.authorWebsite.empty()) author->SetAttribute("website", package.authorWebsite);
    TKQXMLElement* parts = root->AddElement("Parts");
    for (int i = 0; i < package.PartCount(); ++i) {
        const TSuggestionDBPart& part = *package.Part(i);
        TKQXMLElement* e = parts->AddElement("Part");
        e->SetAttribute("name", part.name);
        // Written only when true; reading treats a missing attribute as false, so both forms read
        // back the same.
        if (part.ignoreSubParts) e->SetAttribute("ignoreSubParts", "true");
        e->SetAttribute("fileName", NormalizeSeparators(part.fileName));
        if (!part.note.empty()) e->AddElement("Note", part.note);
        // A Points element is written even for a part with no points.
        TKQXMLElement* points = e->AddElement("Points");
        for (int j = 0; j < part.PointCount(); ++j) {
            const TSuggestionDBPoint& point = *part.Point(j);
            TKQXMLElement* pe = points->AddElement("Point");
            pe->SetAttribute("name", point.name);
            pe->SetAttribute("position", SugDBPositionText(point.Def().Position()));
            if (const std::string o = SugDBOrientationText(point.Def().Orientation()); !o.empty())
                pe->SetAttribute("orientation", o);
            if (!point.note.empty()) pe->AddElement("Note", point.note);
        }
    }
}

std::string SugDBPackageText(const TSuggestionDBPackage& package) {
    TKQXMLDoc doc;
    WriteSugDBPackage(package, doc);
    return doc.ToString();
}

} // namespace qv
