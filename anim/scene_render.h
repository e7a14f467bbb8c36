#pragma once
// Drawing an animation's current state: its characters posed from their element values, seen through a
// camera with a 60 degree perspective, lit by the animation's preview lights, into the current OpenGL
// context. The monitor windows and `qvx anim render` both draw through one TAnimationScene each.
// The parts of every fully drawn character go through one part renderer as one instance list: a part
// used by many characters is uploaded once, drawn from one set of buffers, and the renderer's moving
// detail (low-detail and snapped meshes, hidden instances skipped) works across the whole scene.

#include "anim/lights.h"
#include "anim/monitors.h"
#include "foundation/vector_math.h"
#include "render/part_renderer.h"
#include "rig/parts.h"
#include "rig/spring_mesh.h"

#include <memory>
#include <vector>

namespace qv {

class TAnimation;
class TCamera;
class TCharacterRenderHelper;
class TLDLibrary;
class TOpenGLContext;

// gluPerspective's matrix (row vectors, glLoadMatrixd order).
TMatrix4 PerspectiveMatrix(double fovyDegrees, double aspect, double zNear, double zFar);
// The monitors' projection: 60 degrees vertically. The near plane sits at 1 LDraw unit rather than 0.01:
// with a 24-bit depth buffer the nearer plane leaves about a third of a unit of depth resolution at a
// camera distance of 250, and the close faces of LDraw parts flicker through each other.
inline constexpr double kSceneFovy = 60, kSceneNear = 1, kSceneFar = 10000;
// Sets fixed-function light GL_LIGHT0 + index (the model-view matrix must hold the view).
void ApplyGLLight(const TGLLightParams& p, int index);

// How a scene picture is drawn.
struct TSceneDrawOptions {
    // A still picture is full detail; `TLDDetail::Moving` is for frames soon replaced (playing).
    TLDDetail detail = TLDDetail::Full;
    // A blue marker at the point the camera looks at.
    bool showLookAt = false;
};
// The look-at marker: a lit octahedron at `target` (world) whose size follows its distance from the eye,
// so it keeps about the same size on screen; `view` is the camera's view matrix.
void DrawLookAtMarker(TOpenGLContext& context, const TMatrix4& view, const TVec3& target);

class TAnimationScene {
public:
    TAnimationScene(TAnimation& animation, TLDLibrary& library);
    ~TAnimationScene();
    TAnimationScene(const TAnimationScene&) = delete;
    TAnimationScene& operator=(const TAnimationScene&) = delete;

    // One render helper per character with an actor; rebuilt when the characters changed.
    void SyncCharacters();
    // The preview lights are chosen again at the next draw.
    void MarkLightsStale() { lightsGeneration_ = -1; }
    // Draws into the viewport (bottom-left x, y, w, h) through `camera`: clears nothing, sets the
    // projection and model-view, lights and every character. Leaves lighting off.
    void Draw(TOpenGLContext& context, TCamera& camera, const TPixelRect& viewport,
              const TSceneDrawOptions& options = {});
    // Visible part instances of every character at their current values.
    size_t InstanceCount();
    // Triangles handed to GL by the last Draw's part renderer (whole instances culled, levels chosen).
    int64_t DrawnTriangles() const { return renderer_ ? renderer_->DrawnTriangles() : 0; }
    // Distinct parts with meshes in the shared renderer (each uploaded once, however many use it).
    size_t PartMeshCount() const { return renderer_ ? renderer_->PartCount() : 0; }
    const std::vector<TLight*>& PreviewLightList() const { return lights_; }
    // Shared by the springs of every character, so a scene of many large springs stays bounded.
    const TSpringBudget& SpringBudget() const { return *springBudget_; }
    TRigColours colours;
    // Frees the helpers' GPU data; with the context current.
    void FreeGPUData();

private:
    void PrepareLights(TOpenGLContext& context);
    // Poses the fully drawn characters into one instance list and keeps the renderer's info array in
    // step with it; the other characters are drawn by their helpers.
    void CollectInstances(TOpenGLContext& context);

    TObjectHandle animation_;
    TLDLibrary& library_;
    std::shared_ptr<TSpringBudget> springBudget_ = std::make_shared<TSpringBudget>();
    std::vector<std::unique_ptr<TCharacterRenderHelper>> helpers_;
    std::vector<TObjectHandle> helperCharacters_;
    std::vector<TLight*> lights_;
    int lightsGeneration_ = -1;
    std::unique_ptr<TLDPartRenderer> renderer_;
    std::vector<TLDInstance> instances_; // of every fully drawn character, this frame
    std::vector<TLDContent*> infoParts_; // what the renderer's info array was built for
    std::vector<uint8_t> visible_;       // per instance, this frame
    std::vector<uint8_t> fullyDrawn_;    // per helper, this frame
};

} // namespace qv
