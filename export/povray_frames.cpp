/*
 * Samples an animation into per-frame tables for the POV-Ray script. Sample evaluates each frame
 * of the export range, and SampleColumn records characters, lights and cameras as one column per
 * frame. On column 0 each record is given its rows in the matrix, vector, colour, number and
 * integer tables. Later columns only append pooled values, so the records have to keep the same
 * order on every frame. Clear resets all of this and Sample calls it first, so one TPovFrameData
 * can be sampled more than once.
 */
#include "export/povray_frames.h"

#include "anim/animation.h"
#include "anim/cameras.h"
#include "anim/characters.h"
#include "anim/lights.h"
#include "anim/playback.h"
#include "app/key_text.h"
#include "app/log.h"
#include "foundation/numconv.h"
#include "rig/actors.h"
#include "rig/parts.h"
#include "rig/springs.h"

#include <algorithm>
#include <cmath>

namespace qv::exporter {

TPovCharacterRecord::TPovCharacterRecord() = default;
TPovCharacterRecord::TPovCharacterRecord(TPovCharacterRecord&&) noexcept = default;
TPovCharacterRecord::~TPovCharacterRecord() = default;

TPovFrameData::TPovFrameData() = default;
TPovFrameData::~TPovFrameData() = default;

namespace {

// AreaLightAxes: d from the position to the point-at; a = (0, 0, -1) x d, b = a x d (not normalised).
void AreaLightAxes(const TVec3& position, const TVec3& pointAt, const TPovrayAreaLight& area, TVec3& width,
                   TVec3& height) {
    TVec3 d = Vec3Sub(pointAt, position);
    Vec3Normalize(d);
    // a is perpendicular to world -z and to the light's direction, and b is perpendicular to a and
    // d, so the axes span a plane across the direction. When d is parallel to z, both axes become
    // zero.
    const TVec3 a = Vec3Cross(Vec3(0, 0, -1), d);
    const TVec3 b = Vec3Cross(a, d);
    width = a;
    height = b;
    Vec3Scale(width, static_cast<float>(area.width));
    Vec3Scale(height, static_cast<float>(area.height));
}

} // namespace

std::string SpringParams(const TSpring& spring) {
    const int total = spring.totWindings, from = spring.From().staticWindings,
              to = spring.To().staticWindings;
    // A zero or negative count of static windings is written as 0.0001.
    auto windings = [](int w) { return w > 0 ? std::to_string(w) : std::string("0.0001"); };
    // At least one free winding, as the studio keeps it.
    const int safeTotal = std::max(total, from + to + 1);
    return PovReal(spring.innerDiameter) + ", " + PovReal(spring.thickness) + ", " +
           std::to_string(safeTotal) + ", " + windings(from) + ", " + windings(to);
}

void TPovFrameData::Clear() {
    pools.Clear();
    characters.clear();
    lights.clear();
    cameras.clear();
    ambient.clear();
    currentCamera.clear();
    // A row of -1 means the row is not yet assigned. count starts at 1, so a static export samples
    // a single frame.
    ambientRow = currentCameraRow = -1;
    matrixRows = vectorRows = colourRows = numberRows = intRows = 0;
    first = last = 0;
    count = 1;
}

bool TPovFrameData::Sample(const TPovSampleInput& input, std::string& error) {
    Clear();
    animation_ = input.animation;
    TAnimation& animation = *input.animation;
    TAnimationPlayback& playback = animation.Playback();
    dynamic = input.dynamic;
    fps = playback.Fps();
    // Only a dynamic export takes the playback range; a static one keeps the count of 1 from
    // Clear.
    if (dynamic) {
        const TFrameRange range = playback.FrameRange(input.intervalOnly);
        count = range.count;
        first = range.first;
        last = range.last;
        // A window replaces the range and is clamped to the last frame. A window of 5..100 with 50
        // frames gives 5..49, which is 45 frames. A window starting at 60 gives count 0 and fails
        // below.
        if (input.window) {
            first = input.window->first;
            last = std::min(input.window->second, playback.FrameCount() - 1);
            count = std::max(0, last - first + 1);
        }
    }
    if (count <= 0) {
        error = TextOfKeyOr(
            "ExportZeroRangeError",
            "The export range contains no frames. Choose another range or set an interval first.");
        Logger().Add(llError, "Current export range contains zero frames.");
        return false;
    }
    TLogBlock block(llInfo, "Gathering frame depended data.");
    // The records: characters with an actor, the lights POV-Ray renders, the cameras.
    for (int i = 0; i < animation.Characters().Count(); ++i) {
        TCharacter* c = animation.Characters().At(i);
        c->RefreshFromActor();
        // Characters with no actor, or with an incomplete one, get no record.
        if (!c->Actor() || c->Actor()->Incomplete()) continue;
        TPovCharacterRecord r;
        r.name = c->GetName();
        r.helper = std::make_unique<TCharacterRenderHelper>(*c, *c->Actor());
        r.helper->showSelected = false;
        // Geometry is loaded only when a library is given.
        if (input.library) r.helper->LoadGeometry(*input.library);
        characters.push_back(std::move(r));
    }
    for (TLight* l : animation.Lights().CollectLights())
        if (l->RenderInPovray()) {
            TPovLightRecord r;
            r.light = l;
            lights.push_back(std::move(r));
        }
    std::vector<TCamera*> list;
    // A dynamic export writes every camera; a static one writes only the current camera, if there
    // is one.
    if (dynamic)
        list = animation.Cameras().CollectCameras();
    else if (input.currentCamera)
        list.push_back(input.currentCamera);
    for (TCamera* c : list) {
        TPovCameraRecord r;
        r.camera = c;
        cameras.push_back(std::move(r));
    }
    // Frames are evaluated directly; the frame shown before is evaluated again afterwards, so the monitor
    // shows the same state (the playback records are not touched).
    const int32_t shown = playback.CurrentFrame();
    bool cancelled = false;
    for (int i = 0; i < count && !cancelled; ++i) {
        if (dynamic) {
            Logger().AddFmt(llInfo, "Processing frame %1 of %2", liNone,
                            {std::to_string(i + 1), std::to_string(count)});
            animation.EvaluateFrameBody(playback.FrameTimeMs(first + i));
        } else if (i == 0) {
            animation.EvaluateFrameBody(playback.FrameTimeMs(shown));
        }
        SampleColumn(i, input);
        // A false return from progress stops the loop after the current column, which is already
        // fully sampled.
        if (input.progress && !input.progress(i, count)) cancelled = true;
    }
    // The shown frame is restored after cancellation too. Only dynamic exports change the
    // evaluated state, so a static one has nothing to restore.
    if (dynamic) animation.EvaluateFrameBody(playback.FrameTimeMs(shown));
    block.SetOk(!cancelled);
    return !cancelled;
}

void TPovFrameData::SampleColumn(int column, const TPovSampleInput& input) {
    SampleCharacters(column);
    SampleLights(column);
    SampleCameras(column, input);
}

void TPovFrameData::SampleCharacters(int column) {
    for (TPovCharacterRecord& c : characters) {
        TCharacterRenderHelper& h = *c.helper;
        // The helper is posed on every column before its infos are read.
        h.Pose();
        // Rows are handed out only on the first column: each part takes a matrix row and an int
        // row, and each spring also takes a number row.
        if (column == 0) {
            for (int j = 0; j < h.InfoCount(); ++j) {
                TPart* part = h.Info(j).Part();
                TPovPartRecord p;
                p.content = part ? part->Content() : nullptr;
                p.matrixRow = matrixRows++;
                p.intRow = intRows++;
                c.parts.push_back(std::move(p));
            }
            for (const TSpringInfo& s : h.Springs()) {
                TPovSpringRecord r;
                r.matrixRow = matrixRows++;
                r.intRow = intRows++;
                r.numberRow = numberRows++;
                // A spring whose object is not a TSpring keeps the default colour and empty
                // params.
                if (auto* spring = s.spring.As<TSpring>()) {
                    r.wireColour = static_cast<uint32_t>(spring->color);
                    r.params = SpringParams(*spring);
                }
                c.springs.push_back(std::move(r));
            }
        }
        // The loop runs over the smaller of the records made on column 0 and the helper's current
        // info count.
        for (size_t j = 0; j < c.parts.size() && j < static_cast<size_t>(h.InfoCount()); ++j) {
            const TJointInfo& info = h.Info(static_cast<int>(j));
            c.parts[j].matrices.push_back(pools.PoolMatrix(info.Matrix()));
            c.parts[j].visible.push_back(info.Visible() ? 1 : 0);
        }
        for (size_t j = 0; j < c.springs.size() && j < h.Springs().size(); ++j) {
            const TSpringInfo& s = h.Springs()[j];
            c.springs[j].matrices.push_back(pools.PoolMatrix(s.matrix));
            c.springs[j].visible.push_back(s.visible ? 1 : 0);
            c.springs[j].lengths.push_back(pools.PoolNumber(s.length));
        }
    }
}

void TPovFrameData::SampleLights(int column) {
    // The ambient colour has one colour row and gets one value per column.
    if (column == 0) ambientRow = colourRows++;
    ambient.push_back(pools.PoolColor(animation_->Lights().Ambient().GetAmbientColor(100)));
    for (TPovLightRecord& r : lights) {
        TLight& l = *r.light;
        if (column == 0) {
            r.intRow = intRows++;
            r.positionRow = vectorRows++;
            // Optional rows are assigned only for lights that need them: a point-at vector, a
            // number row for a spot's radius, and two vectors for an area light's axes. Later
            // columns test these rows to decide which values to append.
            if (l.HasPointAt()) r.pointAtRow = vectorRows++;
            r.colourRow = colourRows++;
            if (l.Kind() == lkSpot) r.numberRow = numberRows++;
            if (l.IsAreaLight()) {
                r.widthRow = vectorRows++;
                r.heightRow = vectorRows++;
            }
        }
        r.active.push_back(l.Active() ? 1 : 0);
        TVec3 position, pointAt;
        TColorRGBA colour;
        l.GetLightValues(position, pointAt, 100, colour);
        r.positions.push_back(pools.PoolVector(position));
        if (r.pointAtRow >= 0) r.pointAts.push_back(pools.PoolVector(pointAt));
        r.colours.push_back(pools.PoolColor(colour));
        // A spot light with no radius object records 0.
        if (r.numberRow >= 0) r.radii.push_back(pools.PoolNumber(l.Radius() ? l.Radius()->Value() : 0));
        if (r.widthRow >= 0) {
            TVec3 width, height;
            AreaLightAxes(position, pointAt, l.Povray().area, width, height);
            r.widths.push_back(pools.PoolVector(width));
            r.heights.push_back(pools.PoolVector(height));
        }
    }
}

void TPovFrameData::SampleCameras(int column, const TPovSampleInput& input) {
    if (column == 0) {
        // One int row holds, for each frame, the index of the camera to render.
        currentCameraRow = intRows++;
        for (TPovCameraRecord& c : cameras) {
            c.locationRow = vectorRows++;
            c.lookAtRow = vectorRows++;
            c.skyRow = vectorRows++;
        }
    }
    int current = 0;
    // When currentIsOutput is set, the animation's output camera is used instead of the given
    // current camera.
    const TCamera* shown = input.currentIsOutput && input.animation ? input.animation->CurrentOutputCamera()
                                                                    : input.currentCamera;
    for (size_t i = 0; i < cameras.size(); ++i) {
        TPovCameraRecord& c = cameras[i];
        const TCameraView& v = c.camera->View(true);
        c.locations.push_back(pools.PoolVector(v.eye));
        c.lookAts.push_back(pools.PoolVector(v.target));
        c.skies.push_back(pools.PoolVector(v.up));
        // Only dynamic exports search the list; a static export has one camera, at index 0.
        if (dynamic && c.camera == shown) current = static_cast<int>(i);
    }
    // A current camera outside the list shows the first one (POV-Ray refuses a negative subscript).
    currentCamera.push_back(current);
}

bool TPovFrameData::HasSprings() const {
    for (const TPovCharacterRecord& c : characters)
        if (!c.springs.empty()) return true;
    return false;
}

std::vector<uint32_t> TPovFrameData::SpringColours() const {
    std::vector<uint32_t> list;
    for (const TPovCharacterRecord& c : characters)
        for (const TPovSpringRecord& s : c.springs)
            if (std::find(list.begin(), list.end(), s.wireColour) == list.end()) list.push_back(s.wireColour);
    return list;
}

} // namespace qv::exporter
