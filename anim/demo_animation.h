#pragma once
// The demo scene a first start shows: a generated minifigure that walks and waves while the camera
// turns around it, two lights and a monitor, all driven by generated actions on a timeline. Built by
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

// Builds the demo into `package`: the minifig from the generator's default parts (its file written to
// `mpdPath`), and the animation "Demo". The generator's part lists must be built.
TDemoResult BuildDemoAnimation(TQVXPackage& package, const TMiniFigGenMan& generator,
                               const std::string& mpdPath, const std::string& partsFolder);

} // namespace qv
