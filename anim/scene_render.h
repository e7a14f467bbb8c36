#pragma once
// Drawing an animation's current state: its characters posed from their element values, seen through a
// camera with a 60 degree perspective, lit by the animation's preview lights, into the current OpenGL
// context. The monitor windows and `qvx anim render` both draw through one TAnimationScene each.

#include "anim/lights.h"
#include "anim/monitors.h"
#include "foundation/vector_math.h"
#include "rig/parts.h"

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
    void Draw(TOpenGLContext& context, TCamera& camera, const TPixelRect& viewport);
    // Visible part instances of every character at their current values.
    size_t InstanceCount();
    const std::vector<TLight*>& PreviewLightList() const { return lights_; }
    TRigColours colours;
    // Frees the helpers' GPU data; with the context current.
    void FreeGPUData();

private:
    void PrepareLights(TOpenGLContext& context);

    TObjectHandle animation_;
    TLDLibrary& library_;
    std::vector<std::unique_ptr<TCharacterRenderHelper>> helpers_;
    std::vector<TObjectHandle> helperCharacters_;
    std::vector<TLight*> lights_;
    int lightsGeneration_ = -1;
};

} // namespace qv
