#pragma once
// The frame data of a POV-Ray export: the animation is stepped over the export range without the timer
// and every value that changes (part placements and visibility, spring shapes, light switches, positions
// and colours, the ambient colour, camera vectors, the current camera) is sampled per frame into the
// pools. The Data section, the spring macro and the Characters, Lights and Cameras sections are written
// from the samples, in dynamic form (per-frame arrays read through macros) or static form (literal values).

#include "export/povray_pools.h"
#include "export/povray_writer.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qv {
class TAnimation;
class TCamera;
class TCharacter;
class TCharacterRenderHelper;
class TLDContent;
class TLDLibrary;
class TLight;
class TSpring;
} // namespace qv

namespace qv::exporter {

struct TPovPartRecord {
    TLDContent* content = nullptr;
    int matrixRow = -1, intRow = -1;
    std::vector<int> matrices;
    std::vector<int> visible;
};

struct TPovSpringRecord {
    int matrixRow = -1, intRow = -1, numberRow = -1;
    uint32_t wireColour = 0;
    std::string params; // "diam, thickness, total, from, to"
    std::vector<int> matrices, visible, lengths;
};

struct TPovCharacterRecord {
    std::string name;
    std::unique_ptr<TCharacterRenderHelper> helper;
    std::vector<TPovPartRecord> parts;
    std::vector<TPovSpringRecord> springs;
    TPovCharacterRecord();
    TPovCharacterRecord(TPovCharacterRecord&&) noexcept;
    ~TPovCharacterRecord();
};

struct TPovLightRecord {
    TLight* light = nullptr;
    int intRow = -1, positionRow = -1, pointAtRow = -1, colourRow = -1, numberRow = -1, widthRow = -1,
        heightRow = -1;
    std::vector<int> active, positions, pointAts, colours, radii, widths, heights;
};

struct TPovCameraRecord {
    TCamera* camera = nullptr;
    int locationRow = -1, lookAtRow = -1, skyRow = -1;
    std::vector<int> locations, lookAts, skies;
};

// What the sampling needs to know beyond the animation.
struct TPovSampleInput {
    TAnimation* animation = nullptr;
    TLDLibrary* library = nullptr;
    TCamera* currentCamera = nullptr; // the monitor's current camera; may be none
    // The monitor shows its output slot: each frame's current camera is the output camera of its time.
    bool currentIsOutput = false;
    bool dynamic = true;
    // The frames: the whole animation, or the interval, or an explicit window.
    bool intervalOnly = false;
    std::optional<std::pair<int32_t, int32_t>> window;
    // Called per frame with (column, count); false cancels.
    std::function<bool(int column, int count)> progress;
};

class TPovFrameData {
public:
    TPovFrameData();
    ~TPovFrameData();
    // Samples every frame of the range. False (with `error` set) for an empty range or a cancel; the
    // playback state of the animation is the same afterwards.
    bool Sample(const TPovSampleInput& input, std::string& error);
    void Clear();

    int32_t first = 0, last = 0, count = 1, fps = 25;
    bool dynamic = true;
    TPovPools pools;
    std::vector<TPovCharacterRecord> characters;
    std::vector<TPovLightRecord> lights;
    std::vector<TPovCameraRecord> cameras;
    int ambientRow = -1, currentCameraRow = -1;
    std::vector<int> ambient, currentCamera;
    int matrixRows = 0, vectorRows = 0, colourRows = 0, numberRows = 0, intRows = 0;

    bool HasSprings() const;
    // The colours the springs use (declared with the materials).
    std::vector<uint32_t> SpringColours() const;

    // Writers (texts exactly as POV-Ray reads them).
    void WriteData(TPovLineWriter& w) const;
    static void WriteSpringMacro(TPovLineWriter& w);
    void WriteCharacters(TPovLineWriter& w, const std::string& colourPrefix,
                         const std::function<std::string(const TLDContent*)>& identifier) const;
    void WriteLights(TPovLineWriter& w) const;
    void WriteCameras(TPovLineWriter& w) const;
    std::string AmbientTerm() const;

private:
    void SampleColumn(int column, const TPovSampleInput& input);
    void SampleCharacters(int column);
    void SampleLights(int column);
    void SampleCameras(int column, const TPovSampleInput& input);
    std::string VectorText(int row, const std::vector<int>& values) const;
    std::string ColourText(int row, const std::vector<int>& values) const;
    TAnimation* animation_ = nullptr;
};

// The spring macro's parameter text, guarded so POV-Ray never divides by zero: static windings of 0 are
// written as 0.0001 (no packed turns, as drawn), and at least one free winding is kept.
std::string SpringParams(const TSpring& spring);

} // namespace qv::exporter
