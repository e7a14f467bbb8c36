#pragma once
// Drawing a prepared model off-screen for pixel tests: one EGL context for the whole test program.

#include "render/gl_api.h"
#include "render/gl_context.h"
#include "render/offscreen_gl.h"
#include "render/part_renderer.h"
#include "render/view_camera.h"
#include "tests/ldraw/ld_mesh_fixture.h"

#include <gtest/gtest.h>

namespace qvtest {

struct TPixels {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb; // top row first
    std::array<int, 3> At(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

// The shared off-screen context, or null (and the test skips) where no EGL/Mesa is available.
inline qv::TOpenGLContext* SharedContext(qv::TOffscreenGL** surface = nullptr) {
    static qv::TOffscreenGL gl;
    static qv::TOpenGLContext context;
    static const bool ok = [] {
        std::string error;
        return context.Init([&] { return gl.Create(error); }) && gl.SetSize(64, 64);
    }();
    if (surface) *surface = &gl;
    return ok ? &context : nullptr;
}

// Draws `list` fitted into a width x height view from `kind` on a white background.
inline TPixels Render(const std::vector<qv::TLDInstance>& list, qv::TViewKind kind, int width, int height,
                      bool forceSysMem = false, qv::TRGBA top = {0, 0, 1, 1},
                      qv::TLDDetail detail = qv::TLDDetail::Full) {
    qv::TOffscreenGL* surface = nullptr;
    qv::TOpenGLContext* context = SharedContext(&surface);
    TPixels px;
    if (!context) return px;
    surface->MakeCurrent();
    surface->SetSize(width, height);
    qv::TLDPartRenderer renderer(*context);
    renderer.BuildInfoArray(list, false, forceSysMem);
    const std::vector<qv::TVec3> corners = qv::InstanceBoxCorners(list);
    const qv::TViewCamera cam =
        qv::FitCamera(qv::ViewKindRotation(kind), kind == qv::TViewKind::Perspective, corners, width, height);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(cam.projection.m.data());
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    context->SetDefaultLight();
    glEnable(GL_LIGHTING);
    renderer.Draw(list, cam.modelView, top, detail);
    glDisable(GL_LIGHTING);
    px.width = width;
    px.height = height;
    surface->ReadRGB(px.rgb);
    renderer.FreeInfoArray(true);
    return px;
}

} // namespace qvtest
