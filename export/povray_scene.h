#pragma once
// The POV-Ray scene script: one .pov text that holds the whole export range. Header, constants,
// environment, materials from the material files, the LDraw contents (parts as mesh2 from their
// optimised data, models as unions), then the frame data and scene objects, and the global settings,
// with the user's include files at the locations they name.

#include "export/povray_frames.h"
#include "export/povray_options.h"
#include "export/povray_writer.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qv {
class TLDContent;
class TLDLibrary;
} // namespace qv

namespace qv::exporter {

// The texts of the header that come from the project and package.
struct TPovSceneInfo {
    std::string projectName, projectFile, packageName, packageFile;
    std::string authorName, authorEmail, authorWebsite;
    std::string animationName;
    double aspectRatio = 1.78; // the monitor's
};

// Where the material comments and notes send the user for material files.
inline constexpr const char* kMaterialDocsAddress = "docs/materials.md";

struct TPovScriptInput {
    const TPovrayOptions* options = nullptr; // expanded
    TPovSampleInput sample;
    TPovSceneInfo info;
    // Asked before a "copy" include replaces an existing file; false refuses.
    std::function<bool(const std::string& path)> allowOverwrite;
    // Polled between sections; false stops the script (what was written is kept).
    std::function<bool()> shouldContinue;
    // Errors to show after the run (a failed include copy).
    std::function<void(const std::string& text)> notice;
};

class TPovrayScript {
public:
    // Builds the script into `w`. False when sampling failed (no frames, cancelled), with `error` set.
    bool Build(const TPovScriptInput& input, TPovLineWriter& w, std::string& error);
    int FrameCount() const { return frames.count; }

    TPovFrameData frames;
    std::vector<TLDContent*> contents; // in definition order
    // The identifier of each listed content (unique in the script); empty for a content not listed.
    std::string Identifier(const TLDContent* content) const;

private:
    void CollectContents();
    void AssignIdentifiers();
    std::vector<uint32_t> CollectColours() const;
    void WriteHeader(TPovLineWriter& w) const;
    void WriteConstants(TPovLineWriter& w) const;
    void WriteEnvironment(TPovLineWriter& w) const;
    void WriteMaterials(TPovLineWriter& w) const;
    void WriteLDraw(TPovLineWriter& w) const;
    void WritePart(TPovLineWriter& w, TLDContent& part) const;
    void WriteModel(TPovLineWriter& w, const TLDContent& model) const;
    void WriteGlobalSettings(TPovLineWriter& w) const;
    void WriteIncludes(TPovLineWriter& w, TPovIncludeLocation location) const;

    const TPovScriptInput* input_ = nullptr;
    const TPovrayOptions* o_ = nullptr;
    std::map<const TLDContent*, std::string> ids_;
};

} // namespace qv::exporter
