/*
 * Draws an animation's current state with fixed-function OpenGL. TAnimationScene keeps one render
 * helper per character whose actor is bound and complete, and SyncCharacters rebuilds them only
 * when that list or its actors change. Draw syncs the helpers, loads the projection and view, and
 * picks the preview lights again only when their generation has moved. It then poses the Full-mode
 * characters into one instance list for a shared part renderer and lets every other helper draw
 * itself. The renderer's info array is rebuilt only when the sequence of part contents changes,
 * while the visibility flags are set again each frame.
 */
#include "anim/scene_render.h"

#include "anim/animation.h"
#include "anim/characters.h"
#include "ldraw/ld_library.h"
#include "ldraw/ld_materials.h"
#include "render/gl_api.h"
#include "render/gl_context.h"
#include "rig/actors.h"

#include <algorithm>
#include <cmath>

namespace qv {

// t is the cotangent of half the field of view, since fovy * pi / 360 is half the angle in
// radians. For fovy 60, tan 30° ≈ 0.577 and t ≈ 1.732, so an aspect of 2 gives m(0,0) ≈ 0.866.
// With n = 1 and f = 10000, m(2,2) ≈ -1.0002 and m(3,2) ≈ -2.0002.
TMatrix4 PerspectiveMatrix(double fovy, double aspect, double n, double f) {
    const double t = 1.0 / std::tan(fovy * M_PI / 360.0);
    TMatrix4 m;
    m(0, 0) = t / aspect;
    m(1, 1) = t;
    m(2, 2) = (f + n) / (n - f);
    m(2, 3) = -1;
    m(3, 2) = 2 * f * n / (n - f);
    return m;
}

// A disabled light is only switched off, so its other parameters stay as they were. GL transforms
// the position by the model-view matrix current at this call, which is why the view has to be
// loaded first.
void ApplyGLLight(const TGLLightParams& p, int index) {
    const GLenum light = GL_LIGHT0 + static_cast<GLenum>(index);
    if (!p.enabled) {
        glDisable(light);
        return;
    }
    glLightfv(light, GL_AMBIENT, p.ambient.data());
    glLightfv(light, GL_DIFFUSE, p.diffuse.data());
    glLightfv(light, GL_SPECULAR, p.specular.data());
    glLightfv(light, GL_POSITION, p.position.data());
    // Only spot lights set a direction and cutoff; for the others, PrepareLights has already reset
    // the cutoff to 180, which is GL's value for no cone.
    if (p.spot) {
        glLightfv(light, GL_SPOT_DIRECTION, p.spotDirection.data());
        glLightf(light, GL_SPOT_CUTOFF, p.spotCutoff);
    }
    glEnable(light);
}

// Mapping the target through the view gives its eye-space depth. A target 500 units in front of
// the eye gives r = 10, and anything nearer than 50 units gets the minimum of 1. The vertex and
// normal arrays are turned off for the immediate-mode triangles and turned back on at the end.
void DrawLookAtMarker(TOpenGLContext& context, const TMatrix4& view, const TVec3& target) {
    TVec3 eye = target;
    MatrixTransformPoint(eye, view);
    // About 2 % of the view's height at the target's depth; at least a unit, even at the eye.
    const float r = std::max(1.0f, static_cast<float>(std::abs(eye.z)) * 0.02f);
    context.SetTwoSided(false);
    context.UnbindBuffers();
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(view.m.data());
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glColor4f(0, 0, 1, 1);
    glBegin(GL_TRIANGLES);
    // Eight faces, counter-clockwise seen from outside: one per octant (sx, sy, sz).
    for (int face = 0; face < 8; ++face) {
        // Bit 0 of the face number mirrors x, bit 1 mirrors y and bit 2 mirrors z. Face 0 is the
        // (+,+,+) octant and face 5 is (-,+,-).
        const float sx = face & 1 ? -1.0f : 1.0f, sy = face & 2 ? -1.0f : 1.0f, sz = face & 4 ? -1.0f : 1.0f;
        // This is 1/sqrt(3), so the face normal (sx, sy, sz) * n has unit length.
        const float n = 0.57735f;
        glNormal3f(sx * n, sy * n, sz * n);
        const TVec3 a{target.x + sx * r, target.y, target.z}, b{target.x, target.y + sy * r, target.z},
            c{target.x, target.y, target.z + sz * r};
        // An odd number of mirrored axes turns the winding round.
        const bool flip = (sx * sy * sz) < 0;
        glVertex3f(a.x, a.y, a.z);
        if (flip) {
            glVertex3f(c.x, c.y, c.z);
            glVertex3f(b.x, b.y, b.z);
        } else {
            glVertex3f(b.x, b.y, b.z);
            glVertex3f(c.x, c.y, c.z);
        }
    }
    glEnd();
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
}

// The animation is kept by handle, so every method checks that it still exists. If colour 16 is
// not found, colours.colour16 keeps its default.
TAnimationScene::TAnimationScene(TAnimation& animation, TLDLibrary& library)
    : animation_(animation.Handle()), library_(library) {
    if (const TLDMaterial* m = library.Materials().Lookup(16, true))
        colours.colour16 = {m->colRGB.r, m->colRGB.g, m->colRGB.b, 1};
}

TAnimationScene::~TAnimationScene() = default;

// RefreshFromActor runs for every character, even those that are then left out. A character gets a
// helper only when its actor exists and is not incomplete. The comparison is made in order, by
// character handle and actor pointer, and any difference rebuilds every helper.
void TAnimationScene::SyncCharacters() {
    auto* animation = animation_.As<TAnimation>();
    std::vector<TCharacter*> wanted;
    for (int i = 0; animation && i < animation->Characters().Count(); ++i) {
        TCharacter* c = animation->Characters().At(i);
        c->RefreshFromActor();
        if (c->Actor() && !c->Actor()->Incomplete()) wanted.push_back(c);
    }
    bool same = wanted.size() == helpers_.size();
    for (size_t i = 0; same && i < wanted.size(); ++i)
        same = helperCharacters_[i].Get() == wanted[i] && helpers_[i]->Actor() == wanted[i]->Actor();
    if (same) return;
    // The renderer's meshes are keyed by the parts' contents, which a reloaded actor may no longer use.
    if (renderer_) renderer_->FreeInfoArray(true);
    // Emptying infoParts_ makes the next CollectInstances see a mismatch and rebuild the info
    // array for the new helpers.
    infoParts_.clear();
    helpers_.clear();
    helperCharacters_.clear();
    for (TCharacter* c : wanted) {
        auto helper = std::make_unique<TCharacterRenderHelper>(*c, *c->Actor());
        helper->showSelected = false;
        // Every helper gets the same shared budget object.
        helper->SetSpringBudget(springBudget_);
        helper->LoadGeometry(library_);
        helpers_.push_back(std::move(helper));
        helperCharacters_.push_back(c->Handle());
    }
}

// Every helper is posed here, including those not drawn in Full mode, and only the instances it
// reports as visible are counted.
size_t TAnimationScene::InstanceCount() {
    SyncCharacters();
    size_t n = 0;
    for (auto& h : helpers_) {
        h->Pose();
        for (size_t i = 0; i < h->PosedInstances().size(); ++i)
            n += h->InstanceVisible(i) ? 1 : 0;
    }
    return n;
}

// This runs only when the lights' generation differs from the one stored; MarkLightsStale forces
// it by storing -1. Each hardware light is switched off with the default downward direction and a
// 180 cutoff. A light that is no longer chosen therefore stays dark, and a former spot keeps no
// cone once Draw applies lights_ to the first indexes.
void TAnimationScene::PrepareLights(TOpenGLContext& context) {
    auto* animation = animation_.As<TAnimation>();
    if (!animation || lightsGeneration_ == animation->Lights().Generation()) return;
    lights_ = PreviewLights(animation->Lights(), context.MaxLights());
    lightsGeneration_ = animation->Lights().Generation();
    for (int i = 0; i < context.MaxLights(); ++i) {
        const GLenum light = GL_LIGHT0 + static_cast<GLenum>(i);
        const float down[3] = {0, 0, -1};
        glDisable(light);
        glLightfv(light, GL_SPOT_DIRECTION, down);
        glLightf(light, GL_SPOT_CUTOFF, 180);
    }
}

// Instances are appended in helper order, with visible_ running in step and fullyDrawn_ holding
// one flag per helper. A helper whose character has gone, or is not in Full mode, adds nothing
// here.
void TAnimationScene::CollectInstances(TOpenGLContext& context) {
    instances_.clear();
    fullyDrawn_.assign(helpers_.size(), 0);
    visible_.clear();
    for (size_t i = 0; i < helpers_.size(); ++i) {
        auto* c = helperCharacters_[i].As<TCharacter>();
        if (!c || c->RenderMode() != TRenderMode::Full) continue;
        fullyDrawn_[i] = 1;
        TCharacterRenderHelper& h = *helpers_[i];
        h.Pose();
        const std::vector<TLDInstance>& posed = h.PosedInstances();
        instances_.insert(instances_.end(), posed.begin(), posed.end());
        for (size_t k = 0; k < posed.size(); ++k)
            visible_.push_back(h.InstanceVisible(k) ? 1 : 0);
    }
    // The test compares content pointers position by position, so the same parts in a new order
    // also count as a change.
    bool same = infoParts_.size() == instances_.size();
    for (size_t k = 0; same && k < instances_.size(); ++k)
        same = infoParts_[k] == instances_[k].content;
    // The renderer is created on the first call, with the context given here.
    if (!renderer_) renderer_ = std::make_unique<TLDPartRenderer>(context);
    if (!same) {
        // Keeps the meshes already uploaded; only the list of instances is new.
        renderer_->BuildInfoArray(instances_, false, false);
        infoParts_.resize(instances_.size());
        for (size_t k = 0; k < instances_.size(); ++k)
            infoParts_[k] = instances_[k].content;
    }
    // One flag entry per instance is expected after the build, indexed like instances_.
    LDContentInfoArray& flags = renderer_->Info();
    for (size_t k = 0; k < instances_.size(); ++k) {
        flags[k].visible = visible_[k] != 0;
        flags[k].highlighted = false;
    }
}

// An empty viewport returns before the aspect ratio is computed, which would divide by zero for a
// height of 0.
void TAnimationScene::Draw(TOpenGLContext& context, TCamera& camera, const TPixelRect& viewport,
                           const TSceneDrawOptions& options) {
    auto* animation = animation_.As<TAnimation>();
    if (!animation || viewport.w <= 0 || viewport.h <= 0) return;
    SyncCharacters();
    glViewport(viewport.x, viewport.y, viewport.w, viewport.h);
    glMatrixMode(GL_PROJECTION);
    const TMatrix4 projection =
        PerspectiveMatrix(kSceneFovy, static_cast<double>(viewport.w) / viewport.h, kSceneNear, kSceneFar);
    glLoadMatrixd(projection.m.data());
    glMatrixMode(GL_MODELVIEW);
    const TMatrix4 view = camera.GetViewMatrix(true);
    // The view is loaded before the lights are applied, so their positions are taken in eye space.
    glLoadMatrixd(view.m.data());
    PrepareLights(context);
    const TColorRGBA ambient = animation->Lights().Ambient().GetAmbientColor(100);
    const float a[4] = {ambient.red, ambient.green, ambient.blue, ambient.alpha};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, a);
    for (size_t i = 0; i < lights_.size(); ++i)
        ApplyGLLight(lights_[i]->GLParams(), static_cast<int>(i));
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    CollectInstances(context);
    renderer_->Draw(instances_, view, colours.colour16, options.detail);
    // Characters whose object has gone are skipped, though their helpers stay until the next sync.
    // Full-mode helpers draw only their springs here, because their parts went through the shared
    // renderer. The push and pop keep any transform a helper sets from reaching the next one.
    for (size_t i = 0; i < helpers_.size(); ++i)
        if (auto* c = helperCharacters_[i].As<TCharacter>()) {
            glPushMatrix();
            if (fullyDrawn_[i])
                helpers_[i]->DrawSprings(context, view);
            else
                helpers_[i]->Draw(context, view, c->RenderMode(), colours);
            glPopMatrix();
        }
    if (options.showLookAt) DrawLookAtMarker(context, view, camera.GetTarget());
    glDisable(GL_LIGHTING);
}

// The helpers themselves are kept and only their GPU data goes. Destroying the renderer and
// emptying infoParts_ makes the next CollectInstances create a new renderer and rebuild its info
// array.
void TAnimationScene::FreeGPUData() {
    for (auto& h : helpers_)
        h->FreeGPUData();
    if (renderer_) renderer_->FreeInfoArray(true);
    renderer_.reset();
    infoParts_.clear();
}

} // namespace qv
