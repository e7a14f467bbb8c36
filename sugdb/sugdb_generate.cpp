/*
 * Proposes connection points for LDraw parts by walking each part's references recursively and
 * combining their matrices along the way. Each stud, tube or underside, or Technic hole or pin
 * primitive it meets becomes a point instead of being walked into. TWalker holds the state for
 * this: a title cache, the points with a merge flag each, a set of rounded positions already
 * taken, and per-kind counters that number the names. GenerateSugDBParts picks the .dat files of
 * the parts folder by title and resets one walker's per-part state for each file. It keeps parts
 * with at least one point and at most kMaxGeneratedPoints, and WriteGeneratedSugDB saves them as a
 * new package.
 */
#include "sugdb/sugdb_generate.h"

#include "foundation/numconv.h"
#include "foundation/path_utils.h"
#include "foundation/text_utils.h"
#include "foundation/xml_document.h"
#include "ldraw/ld_library.h"
#include "sugdb/sugdb_file.h"
#include "sugdb/sugdb_manager.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

namespace qv {

namespace {

enum class TPrimitiveClass { None, Stud, AntiStud, Axle, Follow };

// A match counts only at the start of the text or after a non-alphanumeric byte; its end is not
// checked. So "group" is found in "stud group" but not in "subgroup", while "hinge" also matches
// "hinged".
bool HasWord(const std::string& lowerText, const char* word) {
    const std::string w = word;
    for (size_t at = lowerText.find(w); at != std::string::npos; at = lowerText.find(w, at + 1))
        if (at == 0 || !std::isalnum(static_cast<unsigned char>(lowerText[at - 1]))) return true;
    return false;
}

// rfind starting at position 0 can only find a match that begins at 0.
bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// What a referenced file stands for, from its name and title.
TPrimitiveClass Classify(const std::string& baseName, const std::string& title) {
    const std::string t = LowerCase(title);
    // A stud file whose title has the word group is walked into rather than taken as one stud; the
    // word tube or underside makes it an anti-stud.
    if (StartsWith(baseName, "stud") || StartsWith(baseName, "stug")) {
        if (HasWord(t, "group")) return TPrimitiveClass::Follow;
        if (HasWord(t, "tube") || HasWord(t, "underside")) return TPrimitiveClass::AntiStud;
        return TPrimitiveClass::Stud;
    }
    for (const char* hole :
         {"connhole", "beamhol", "peghole", "npeghol", "axlehol", "axleho", "axl2hol", "axl3hol", "axl4hol"})
        if (StartsWith(baseName, hole)) return TPrimitiveClass::Axle;
    // Pins: connect.dat, connect2.dat ... (their collars and slits belong to the same pin).
    if (StartsWith(baseName, "connect") && baseName.size() > 7 &&
        (baseName[7] == '.' || std::isdigit(static_cast<unsigned char>(baseName[7]))))
        return TPrimitiveClass::Axle;
    // Any other file is walked into, so its own references are classified in turn.
    return TPrimitiveClass::Follow;
}

struct TWalker {
    // Keyed by content pointer, so each file's title is read once per walker.
    std::map<const TLDContent*, std::string> titles;
    std::vector<TGeneratedPoint> points;
    // Parallel to points, with one flag per point.
    std::vector<bool> merged; // an axle point that took in the other face of its hole
    // Each entry is the kind and the position rounded to 0.1 LDU; a second point of the same kind
    // at the same rounded spot is dropped.
    std::set<std::tuple<int, long, long, long>> seen;
    // Indexed by the kind's integer value, like kNames, so each kind is numbered on its own.
    int counts[3] = {0, 0, 0};

    const std::string& Title(const TLDContent& c) {
        auto it = titles.find(&c);
        if (it == titles.end()) it = titles.emplace(&c, LDrawFileTitle(c.DiskPath())).first;
        return it->second;
    }

    void Add(TSugPointKind kind, const TMatrix4& m) {
        // Studs and tubes: the end at local y = -4 (the stud's top, the tube's open bottom); Technic
        // primitives: their origin, on the axis.
        TVec3 p{0, kind == TSugPointKind::Axle ? 0.0f : -4.0f, 0};
        MatrixTransformPoint(p, m);
        // Positions are rounded to tenths: for example, x = 10.04 gives lround(100.4) = 100, while
        // 10.06 gives 101.
        const auto key = std::make_tuple(static_cast<int>(kind), std::lround(p.x * 10), std::lround(p.y * 10),
                                         std::lround(p.z * 10));
        if (!seen.insert(key).second) return;
        TGeneratedPoint g;
        g.kind = kind;
        // The number is taken before any merge; a merge gives it back, so the next point of the
        // kind reuses it.
        const int n = ++counts[static_cast<int>(kind)];
        static const char* kNames[] = {"stud", "antistud", "axle"};
        g.name = std::string(kNames[static_cast<int>(kind)]) + " " + std::to_string(n);
        g.position = p;
        // A stud and the tube it goes into share the part's axes, so joining them stacks the parts
        // unturned. A Technic hole or pin keeps its primitive's axes (without the scale; a mirrored one
        // turned about its X axis): the axis is what turns.
        TMatrix4 o = MatrixIdentity();
        // Studs and anti-studs always get the identity orientation.
        if (kind != TSugPointKind::Axle) {
            points.push_back({kind, g.name, p, o});
            merged.push_back(false);
            return;
        }
        // Each row is divided by its length to remove scale; a zero row keeps its values, since
        // len becomes 1.
        for (int r = 0; r < 3; ++r) {
            double len = std::sqrt(m(r, 0) * m(r, 0) + m(r, 1) * m(r, 1) + m(r, 2) * m(r, 2));
            if (len < 1e-9) len = 1;
            for (int c = 0; c < 3; ++c)
                o(r, c) = m(r, c) / len;
        }
        const double det = o(0, 0) * (o(1, 1) * o(2, 2) - o(1, 2) * o(2, 1)) -
                           o(0, 1) * (o(1, 0) * o(2, 2) - o(1, 2) * o(2, 0)) +
                           o(0, 2) * (o(1, 0) * o(2, 1) - o(1, 1) * o(2, 0));
        // A negative determinant means a mirrored primitive; negating the third row makes the axes
        // right-handed again.
        if (det < 0)
            for (int c = 0; c < 3; ++c)
                o(2, c) = -o(2, c);
        g.orientation = o;
        // The two faces of one hole (two primitives on one axis, facing each other) make one point in
        // the middle of the hole.
        const TVec3 axis{static_cast<float>(o(1, 0)), static_cast<float>(o(1, 1)),
                         static_cast<float>(o(1, 2))};
        for (size_t i = 0; i < points.size(); ++i) {
            TGeneratedPoint& q = points[i];
            if (q.kind != TSugPointKind::Axle || merged[i]) continue;
            const TVec3 d{p.x - q.position.x, p.y - q.position.y, p.z - q.position.z};
            const double along = d.x * axis.x + d.y * axis.y + d.z * axis.z;
            const double dd = d.x * d.x + d.y * d.y + d.z * d.z;
            const double qAxis = std::abs(q.orientation(1, 0) * axis.x + q.orientation(1, 1) * axis.y +
                                          q.orientation(1, 2) * axis.z);
            // Three tests must hold: q's axis is parallel to this one in either direction, the
            // distance is at most 40 LDU, and dd minus along squared is under 0.01. That last
            // value is the squared distance off the axis, so the offset must be under 0.1 LDU.
            // Example: faces at y = 0 and y = 20 on one axis give along = 20 and dd = 400, which
            // merge at y = 10.
            if (qAxis > 0.999 && dd <= 40.0 * 40.0 && std::abs(dd - along * along) < 0.01) {
                // The merged point keeps q's name and orientation, and the new face is dropped.
                q.position = {(p.x + q.position.x) / 2, (p.y + q.position.y) / 2, (p.z + q.position.z) / 2};
                // Marked so that a third face never joins this point.
                merged[i] = true;
                --counts[static_cast<int>(kind)];
                return;
            }
        }
        points.push_back(g);
        merged.push_back(false);
    }

    void Walk(TLDContent& content, const TMatrix4& m, int depth) {
        // The depth limit stops the walk in deeply nested or self-referring files.
        if (depth > 16) return;
        for (const LDRefRec& ref : content.References()) {
            // References that resolved to no content are skipped.
            if (!ref.content) continue;
            TMatrix4 world;
            MatrixMultiply(ref.matrix, m, world);
            // Only the lowercased file name counts, so a reference to S\Stud2.dat classifies as
            // stud2.dat.
            const std::string base = LowerCase(FileName(NormalizeSeparators(ref.name)));
            switch (Classify(base, Title(*ref.content))) {
            case TPrimitiveClass::Stud:
                Add(TSugPointKind::Stud, world);
                break;
            case TPrimitiveClass::AntiStud:
                Add(TSugPointKind::AntiStud, world);
                break;
            case TPrimitiveClass::Axle:
                Add(TSugPointKind::Axle, world);
                break;
            default:
                Walk(*ref.content, world, depth + 1);
                break;
            }
        }
    }

    // What is left of the path after its folder part.
    static std::string FileName(const std::string& path) { return path.substr(FolderOfPath(path).size()); }
};

} // namespace

// Titles are rejected first by their leading marker characters and then by the skip words, so
// "Brick 2 x 4 with Pattern" is left out. Then a family prefix or the word hinge anywhere decides;
// "Technic Axle 3" matches neither and is not chosen.
bool SugDBPartChosen(const std::string& title) {
    const std::string t = LowerCase(Trim(title));
    if (t.empty() || t[0] == '~' || t[0] == '=' || t[0] == '_' || t[0] == '|') return false;
    for (const char* skip : {"pattern", "sticker", "obsolete", "moved to"})
        if (t.find(skip) != std::string::npos) return false;
    for (const char* family : {"brick", "plate", "tile", "slope", "hinge", "technic beam", "technic pin",
                               "technic brick", "technic plate", "minifig"})
        if (StartsWith(t, family)) return true;
    return HasWord(t, "hinge");
}

// Uses a fresh walker, so no titles are shared with other calls.
std::vector<TGeneratedPoint> GenerateSugDBPoints(TLDContent& content) {
    TWalker walker;
    walker.Walk(content, MatrixIdentity(), 0);
    return std::move(walker.points);
}

std::vector<TGeneratedPart> GenerateSugDBParts(TLDLibrary& library, const std::string& ldrawDir,
                                               TSugDBGenerateStats& stats,
                                               const std::function<void(const std::string&)>& progress) {
    std::vector<TGeneratedPart> result;
    const std::string parts = library.FolderIndex().FindFolder(WithSeparator(ldrawDir), "parts");
    // Without a parts folder the result is empty, and the stats are left untouched.
    if (parts.empty()) return result;
    std::vector<std::string> names;
    // The .dat test uses the folded key, while the real name is kept for paths and output.
    for (const auto& [folded, real] : library.FolderIndex().FilesOf(parts))
        if (folded.size() > 4 && folded.compare(folded.size() - 4, 4, ".dat") == 0) names.push_back(real);
    // Sorting gives the result a fixed order.
    std::sort(names.begin(), names.end());
    TWalker walker; // shares the titles between parts
    for (const std::string& name : names) {
        ++stats.scanned;
        const std::string path = WithSeparator(parts) + name;
        const std::string title = LDrawFileTitle(path);
        if (!SugDBPartChosen(title)) continue;
        ++stats.chosen;
        if (progress) progress(name);
        TLDContent* content = library.GetContent(path);
        // A file that does not load is counted as chosen but gives no part.
        if (!content) continue;
        // Everything except the title cache is reset before each part.
        walker.points.clear();
        walker.merged.clear();
        walker.seen.clear();
        walker.counts[0] = walker.counts[1] = walker.counts[2] = 0;
        walker.Walk(*content, MatrixIdentity(), 0);
        // Baseplates and the largest plates and bricks are left out: hundreds of points each, rarely rigged.
        if (static_cast<int>(walker.points.size()) > kMaxGeneratedPoints) ++stats.tooMany;
        // Parts with no points are left out without being counted anywhere.
        if (walker.points.empty() || static_cast<int>(walker.points.size()) > kMaxGeneratedPoints) continue;
        ++stats.withPoints;
        stats.points += static_cast<int>(walker.points.size());
        result.push_back({name, title, walker.points});
    }
    return result;
}

bool WriteGeneratedSugDB(const std::vector<TGeneratedPart>& parts, const std::string& file,
                         std::string& error) {
    // A manager with empty services serves only to create the package.
    TSuggestionDBManager manager(TSugDBServices{});
    TSuggestionDBPackage& package = manager.NewPackage(true);
    package.note = "Points proposed from the studs, tubes and Technic holes and pins of the LDraw library's "
                   "parts. Generated by qvx sugdb generate.";
    package.authorName = "Quarvenith";
    for (const TGeneratedPart& g : parts) {
        auto& part = package.AddChild<TSuggestionDBPart>();
        // The part is named after its title, or after the file name without extension when the
        // title is empty, and made unique within the package.
        part.name =
            package.UniqueChildName(g.title.empty() ? FileNameNoExt(g.fileName) : g.title, &part, true);
        part.fileName = g.fileName;
        for (const TGeneratedPoint& p : g.points) {
            auto& point = part.AddChild<TSuggestionDBPoint>();
            point.name = p.name;
            point.Def().Set(p.position, &p.orientation);
        }
    }
    TKQXMLDoc doc;
    WriteSugDBPackage(package, doc);
    // The document is packed before saving; the result is SaveToFile's, with error filled on
    // failure.
    doc.Pack();
    return doc.SaveToFile(file, &error);
}

} // namespace qv
