#pragma once
// Proposes suggestion points for LDraw parts from the primitives they use: every stud primitive gives
// a point on the stud's top, every underside tube a point at its open bottom, every Technic hole or pin
// primitive a point on its axis. The starter package the program ships is made this way from the full
// library (qvx sugdb generate).

#include "foundation/vector_math.h"

#include <functional>
#include <string>
#include <vector>

namespace qv {

class TLDLibrary;
class TLDContent;

enum class TSugPointKind { Stud, AntiStud, Axle };

struct TGeneratedPoint {
    TSugPointKind kind = TSugPointKind::Stud;
    std::string name; // "stud 1", "antistud 1", "axle 1"
    TVec3 position{};
    TMatrix4 orientation = MatrixIdentity();
};

struct TGeneratedPart {
    std::string fileName; // relative to the parts folder, e.g. "3001.dat"
    std::string title;
    std::vector<TGeneratedPoint> points;
};

// Whether a part with this title belongs to the chosen families: bricks, plates, tiles, slopes, Technic
// beams and pins, hinges, and every minifig part; aliases, moved and patterned parts are left out.
bool SugDBPartChosen(const std::string& title);

// The points of one content, found through its references (sub-parts followed, primitives classified
// by their titles), in file order, each position once per kind.
std::vector<TGeneratedPoint> GenerateSugDBPoints(TLDContent& content);

// Parts with more points than this are left out of a generated package.
constexpr int kMaxGeneratedPoints = 32;

struct TSugDBGenerateStats {
    int scanned = 0, chosen = 0, withPoints = 0, points = 0, tooMany = 0;
};

// Walks the parts folder of the library's LDraw folder (only its top level) and returns the chosen
// parts that have points, sorted by file name. `progress` (when given) hears each file.
std::vector<TGeneratedPart> GenerateSugDBParts(TLDLibrary& library, const std::string& ldrawDir,
                                               TSugDBGenerateStats& stats,
                                               const std::function<void(const std::string&)>& progress = {});

// Writes the parts as a package relative to the LDraw folder's parts folder; false with `error` on failure.
bool WriteGeneratedSugDB(const std::vector<TGeneratedPart>& parts, const std::string& file,
                         std::string& error);

} // namespace qv
