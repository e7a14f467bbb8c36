#pragma once
// The demo scene a first start shows: a generated minifigure that walks and waves beside a swaying
// stack of bricks (a single-part actor) while the camera turns around them, two lights and a monitor,
// all driven by generated actions on a timeline. Built by
// `qvx anim new-demo`, which writes the shipped demo project.

#include <string>

namespace qv {

class TAnimation;
class TMiniFigGenMan;
class TQVXPackage;

struct TDemoResult {
    bool ok = false;
    TAnimation* animation = nullptr;
    std::string error;
};

// Where the demo's files go and where its LDraw parts are found (with "/").
struct TDemoFiles {
    std::string minifig; // the minifig's multi-part file
    std::string prop;    // the prop's file
    std::string partsFolder;
};

// Builds the demo into `package`: the minifig from the generator's default parts, the prop, and the
// animation "Demo". The generator's part lists must be built.
TDemoResult BuildDemoAnimation(TQVXPackage& package, const TMiniFigGenMan& generator,
                               const TDemoFiles& files);

} // namespace qv
