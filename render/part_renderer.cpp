#include "render/part_renderer.h"

#include "app/log.h"
#include "foundation/numconv.h"
#include "ldraw/ld_grid_snap.h"
#include "ldraw/ld_library.h"
#include "render/gl_api.h"
#include "render/view_camera.h"

#include <cmath>
#include <cstring>

namespace qv {

namespace {

// The coarsest snapped level whose grid step spans at most kSnapPixels where one unit spans `pixels`;
// 0 (the plain low-detail mesh) when none does.
size_t SnapLevel(double pixels) {
    for (size_t k = kSnapSteps.size(); k > 0; --k)
        if (kSnapSteps[k - 1] * pixels <= kSnapPixels) return k;
    return 0;
}

} // namespace

TRGBA ContrastColour(const TRGBA& c) {
    TRGBA out = c;
    for (int i = 0; i < 3; ++i) {
        const float v = c[static_cast<size_t>(i)];
        out[static_cast<size_t>(i)] = v < 0.4f ? 1.0f : v <= 0.6f ? std::max(1.0f - v, 0.25f) : 0.25f;
    }
    return out;
}

void TLDPartRenderer::FillDrawMesh(TDrawMesh& m, const TLDOptimisedData& o, TLDMaterials& materials) {
    m.mesh = &o;
    m.certifiedBatches = o.certifiedBatches;
    for (const TLDBatch& b : MeshBatches(o, materials)) {
        TBatchRange r{b.colour, b.rgba, b.inherits, static_cast<int32_t>(m.indices.size()), 0};
        const auto t0 = static_cast<size_t>(b.triStart) * 3, t1 = t0 + static_cast<size_t>(b.triCount) * 3;
        m.indices.insert(m.indices.end(), o.triIndices.begin() + static_cast<ptrdiff_t>(t0),
                         o.triIndices.begin() + static_cast<ptrdiff_t>(t1));
        for (int32_t q = b.quadStart; q < b.quadStart + b.quadCount; ++q) {
            const uint32_t* p = &o.quadIndices[static_cast<size_t>(q) * 4];
            m.indices.insert(m.indices.end(), {p[0], p[1], p[2], p[0], p[2], p[3]});
        }
        r.count = static_cast<int32_t>(m.indices.size()) - r.first;
        m.batches.push_back(r);
    }
    m.triangles = static_cast<int64_t>(m.indices.size() / 3);
    PackIndices(m, o.vertices.size());
}

void TLDPartRenderer::PackIndices(TDrawMesh& m, size_t vertexCount) {
    // Half the index bytes to fetch where 16 bits reach every vertex (nearly every part).
    m.indexSize = vertexCount <= 0x10000 ? 2 : 4;
    m.indexData.resize(m.indices.size() * static_cast<size_t>(m.indexSize));
    if (m.indexSize == 4)
        std::memcpy(m.indexData.data(), m.indices.data(), m.indexData.size());
    else
        for (size_t i = 0; i < m.indices.size(); ++i) {
            const auto v = static_cast<uint16_t>(m.indices[i]);
            std::memcpy(&m.indexData[i * 2], &v, 2);
        }
    std::vector<uint32_t>().swap(m.indices);
}

TLDPartRenderer::TPartData& TLDPartRenderer::DataOf(TLDContent* c) {
    auto [it, fresh] = parts_.try_emplace(c);
    if (fresh) FillDrawMesh(it->second.full, c->OptimisedData(), c->Library().Materials());
    return it->second;
}

const TLDPartRenderer::TDrawMesh& TLDPartRenderer::LowDetailOf(TLDContent* c, TPartData& d, bool upload,
                                                               size_t level) {
    TLowLevel& l = d.low[level];
    if (l.draw) return *l.draw;
    if (level == 0) {
        l.mesh = std::make_unique<TLDOptimisedData>();
        lowDetail_.BuildMesh(*c, *l.mesh);
    } else {
        LowDetailOf(c, d, upload, 0);
        l.mesh = std::make_unique<TLDOptimisedData>(*d.low[0].mesh);
        SnapMeshToGrid(*l.mesh, kSnapSteps[level - 1]);
    }
    l.draw = std::make_unique<TDrawMesh>();
    FillDrawMesh(*l.draw, *l.mesh, c->Library().Materials());
    if (upload && Upload(*l.draw, *c)) std::vector<uint8_t>().swap(l.draw->indexData);
    return *l.draw;
}

std::vector<TLDPartRenderer::TDrawMesh*> TLDPartRenderer::MeshesOf(TPartData& d) {
    std::vector<TDrawMesh*> out{&d.full};
    for (TLowLevel& l : d.low)
        if (l.draw) out.push_back(l.draw.get());
    return out;
}

bool TLDPartRenderer::Upload(TDrawMesh& m, const TLDContent& c) {
    const TLDOptimisedData& o = *m.mesh;
    GLuint names[3] = {0, 0, 0};
    std::string failed;
    GLenum error = GL_NO_ERROR;
    auto check = [&](const char* call) {
        if (!failed.empty()) return false;
        error = glGetError();
        if (error != GL_NO_ERROR) failed = call;
        return failed.empty();
    };
    while (glGetError() != GL_NO_ERROR) {
    }
    glGenBuffers(3, names);
    if (check("glGenBuffers")) {
        const void* data[3] = {o.vertices.data(), o.normals.data(), m.indexData.data()};
        const size_t sizes[3] = {o.vertices.size() * 12, o.normals.size() * 12, m.indexData.size()};
        for (int i = 0; i < 3 && failed.empty(); ++i) {
            const GLenum target = i < 2 ? GL_ARRAY_BUFFER : GL_ELEMENT_ARRAY_BUFFER;
            glBindBuffer(target, names[i]);
            if (!check("glBindBuffer")) break;
            glBufferData(target, static_cast<GLsizeiptr>(sizes[i]), data[i], GL_STATIC_DRAW);
            check("glBufferData");
        }
    }
    context_.UnbindBuffers();
    if (!failed.empty()) {
        Logger().AddFmt(llError,
                        "%1 error (%2), could not copy data to VGA memory, file: \"%3\", dir: \"%4\".",
                        liNone, {failed, IntToStr(error), c.Name(), c.FolderText()});
        Logger().Add(llDetail, "Part will will be rendered from system memory (slower)");
        glDeleteBuffers(3, names);
        return false;
    }
    m.buffers = {names[0], names[1], names[2]};
    m.onGPU = true;
    return true;
}

void TLDPartRenderer::BuildInfoArray(const std::vector<TLDInstance>& list, bool keep,
                                     bool forceSysMemRender) {
    if (!keep) info_.assign(list.size(), TLDContentInfo{});
    info_.resize(list.size());
    std::unordered_map<TLDContent*, size_t> first;
    uploads_ = context_.Version() >= 1.5f && !forceSysMemRender;
    for (size_t i = 0; i < list.size(); ++i) {
        TLDContentInfo& e = info_[i];
        e.index = static_cast<int32_t>(i);
        e.content = list[i].content;
        TDrawMesh& m = DataOf(e.content).full;
        if (auto it = first.find(e.content); it != first.end()) {
            e.buffers = info_[it->second].buffers;
            e.onGPU = info_[it->second].onGPU;
        } else {
            first[e.content] = i;
            // Once on the GPU the system-memory copy of the indices goes (peak memory on big models).
            if (uploads_ && !m.onGPU && Upload(m, *e.content)) std::vector<uint8_t>().swap(m.indexData);
            e.onGPU = m.onGPU;
            e.buffers = {m.buffers[0], m.buffers[1], m.buffers[2], 0};
        }
        if (!keep) {
            e.visible = true;
            e.highlighted = false;
        }
    }
}

void TLDPartRenderer::FreeInfoArray(bool clear) {
    // Every buffer was made through a part's draw meshes, once per part.
    for (auto& [content, d] : parts_)
        for (TDrawMesh* m : MeshesOf(d))
            if (m->onGPU) {
                const GLuint names[3] = {m->buffers[0], m->buffers[1], m->buffers[2]};
                glDeleteBuffers(3, names);
                m->buffers = {};
                m->onGPU = false;
            }
    for (TLDContentInfo& e : info_) {
        e.buffers = {};
        e.onGPU = false;
    }
    occlusion_.Free();
    // Without buffers the meshes need their indices again: they are rebuilt on the next use. The
    // contents may be reloaded before then, so nothing keyed by them is kept.
    parts_.clear();
    lowDetail_ = {};
    if (clear) info_.clear();
}

int64_t TLDPartRenderer::TrianglesPerFrame(const std::vector<TLDInstance>& list, TLDDetail detail) {
    int64_t n = 0;
    for (size_t i = 0; i < list.size() && i < info_.size(); ++i) {
        if (!info_[i].visible) continue;
        TPartData& d = DataOf(list[i].content);
        const TDrawMesh& m = detail == TLDDetail::Moving
                                 ? LowDetailOf(list[i].content, d, uploads_ && info_[i].onGPU)
                                 : d.full;
        n += m.triangles;
    }
    return n;
}

void TLDPartRenderer::RefreshColours() {
    for (auto& [content, d] : parts_)
        for (TDrawMesh* m : MeshesOf(d))
            for (TBatchRange& r : m->batches)
                if (const TLDMaterial* mat =
                        content->Library().Materials().Lookup(static_cast<uint32_t>(r.colour), true);
                    mat && !r.inherits)
                    r.rgba = {mat->colRGB.r, mat->colRGB.g, mat->colRGB.b, mat->colRGB.a};
}

void TLDPartRenderer::DrawMesh(const TDrawMesh& m, bool highlighted, const TRGBA& handedDown) {
    const TLDOptimisedData& o = *m.mesh;
    const char* base = nullptr;
    if (m.onGPU) {
        glBindBuffer(GL_ARRAY_BUFFER, m.buffers[0]);
        glVertexPointer(3, GL_FLOAT, 0, nullptr);
        glBindBuffer(GL_ARRAY_BUFFER, m.buffers[1]);
        glNormalPointer(GL_FLOAT, 0, nullptr);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.buffers[2]);
    } else {
        context_.UnbindBuffers();
        glVertexPointer(3, GL_FLOAT, 0, o.vertices.data());
        glNormalPointer(GL_FLOAT, 0, o.normals.data());
        base = reinterpret_cast<const char*>(m.indexData.data());
    }
    context_.SetTwoSided(m.certifiedBatches == 0);
    for (size_t b = 0; b < m.batches.size(); ++b) {
        const TBatchRange& r = m.batches[b];
        if (static_cast<int>(b) == m.certifiedBatches) context_.SetTwoSided(true);
        TRGBA c = r.inherits ? handedDown : r.rgba;
        if (highlighted) c = ContrastColour(c);
        glColor4f(c[0], c[1], c[2], c[3]);
        const bool stipple = c[3] < 1;
        if (stipple) glEnable(GL_POLYGON_STIPPLE);
        glDrawElements(GL_TRIANGLES, r.count, m.indexSize == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                       base + static_cast<size_t>(r.first) * static_cast<size_t>(m.indexSize));
        if (stipple) glDisable(GL_POLYGON_STIPPLE);
    }
}

void TLDPartRenderer::Draw(const std::vector<TLDInstance>& list, const TMatrix4& view, const TRGBA& rgba,
                           TLDDetail detail) {
    // Instances wholly outside the view volume are skipped: the rasterizer would only throw their
    // triangles away one by one after shading their vertices.
    TMatrix4 projection;
    glGetDoublev(GL_PROJECTION_MATRIX, projection.m.data());
    const TMatrix4 toClip = MatrixMultiply(view, projection);
    const bool moving = detail == TLDDetail::Moving;
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // A software rasterizer starts on flushed work with its own threads while the rest of the frame is
    // still being set up; without a flush it waits for the whole frame (about a fifth slower here).
    flushInChunks_ = context_.SoftwareRasterizer();
    // Hidden instances are skipped only in motion (or in a turning full-detail view that asks for it):
    // reading the depth back stalls a graphics card longer than drawing everything would take, and a
    // still picture is drawn once.
    bool occlusionTests = (moving || skipHiddenInFull_) && flushInChunks_;
    if (occlusionTests && testsPaused_ > 0) {
        --testsPaused_;
        occlusionTests = false;
    }
    unflushed_ = 0;
    drawnTriangles_ = 0;
    frame_.clear();
    glMatrixMode(GL_MODELVIEW);
    for (size_t i = 0; i < list.size() && i < info_.size(); ++i) {
        const TLDContentInfo& e = info_[i];
        if (!e.visible) continue;
        const TLDInstance& inst = list[i];
        const TVec3 lo = inst.content->BoundsMin(), hi = inst.content->BoundsMax();
        const TMatrix4 instToClip = MatrixMultiply(inst.matrix, toClip);
        if (BoxOutsideClipVolume(lo, hi, instToClip)) continue;
        TPartData& d = DataOf(inst.content);
        TFrameItem item{.index = i,
                        .mesh = &d.full,
                        .modelView = MatrixMultiply(inst.matrix, view),
                        .toClip = instToClip,
                        .boxMargin = 0,
                        .nearEye = false,
                        .drawn = false};
        if (moving) {
            const double pixels = MaxPixelsPerUnit(lo, hi, instToClip, viewport[2], viewport[3]);
            const size_t level = SnapLevel(pixels);
            item.mesh = &LowDetailOf(inst.content, d, uploads_ && e.onGPU, level);
            item.boxMargin = level > 0 ? kSnapSteps[level - 1] / 2 : 0;
            item.nearEye = std::isinf(pixels);
        }
        if (occlusionTests)
            frame_.push_back(item);
        else
            DrawItem(list, item, rgba);
    }
    if (occlusionTests)
        DrawWithOcclusionTests(list, rgba, {viewport[0], viewport[1], viewport[2], viewport[3]});
    context_.UnbindBuffers();
    glLoadMatrixd(view.m.data());
}

void TLDPartRenderer::DrawItem(const std::vector<TLDInstance>& list, TFrameItem& item, const TRGBA& rgba) {
    const TLDInstance& inst = list[item.index];
    glLoadMatrixd(item.modelView.m.data());
    DrawMesh(*item.mesh, info_[item.index].highlighted, inst.colour == 16 ? rgba : inst.rgba);
    item.drawn = true;
    drawnTriangles_ += item.mesh->triangles;
    if (flushInChunks_ && (unflushed_ += item.mesh->triangles) >= kFlushTriangles) {
        glFlush();
        unflushed_ = 0;
    }
}

bool TLDPartRenderer::BoxHidden(const std::vector<TLDInstance>& list, const TFrameItem& item) const {
    // A little beyond the part's own faces, which may lie on its box.
    const float margin = item.boxMargin + kBoxSlack;
    TLDContent& c = *list[item.index].content;
    const TVec3 lo = c.BoundsMin(), hi = c.BoundsMax();
    return occlusion_.BoxHidden({lo.x - margin, lo.y - margin, lo.z - margin},
                                {hi.x + margin, hi.y + margin, hi.z + margin}, item.toClip);
}

void TLDPartRenderer::DrawWithOcclusionTests(const std::vector<TLDInstance>& list, const TRGBA& rgba,
                                             const std::array<int, 4>& viewport) {
    occlusion_.Prepare(list.size());
    untested_.clear();
    for (size_t k = 0; k < frame_.size(); ++k)
        if (frame_[k].nearEye || occlusion_.SeenLastFrame(frame_[k].index))
            DrawItem(list, frame_[k], rgba);
        else
            untested_.push_back(k);
    const auto [x, y, w, h] = viewport;
    if (!untested_.empty()) {
        const bool captured = occlusion_.Capture(x, y, w, h);
        for (size_t k : untested_)
            if (!captured || !BoxHidden(list, frame_[k])) DrawItem(list, frame_[k], rgba);
    }
    // What the finished frame shows decides what the next one draws first, and whether the tests are
    // worth their waits: what they could leave out is what the finished frame hides.
    if (!occlusion_.Capture(x, y, w, h)) return;
    int64_t total = 0, hidden = 0;
    for (const TFrameItem& item : frame_) {
        const bool seen = item.drawn && !BoxHidden(list, item);
        occlusion_.SetSeen(item.index, seen);
        total += item.mesh->triangles;
        if (!seen) hidden += item.mesh->triangles;
    }
    if (total >= kTestsPauseAbove && hidden * kTestsWorthwhile < total) testsPaused_ = kTestsPause;
}

void TLDPartRenderer::DrawBoxes(const std::vector<TLDInstance>& list, const TMatrix4& view,
                                const TRGBA& rgba) {
    glMatrixMode(GL_MODELVIEW);
    for (size_t i = 0; i < list.size(); ++i) {
        if (i < info_.size() && !info_[i].visible) continue;
        const TMatrix4 m = MatrixMultiply(list[i].matrix, view);
        glLoadMatrixd(m.m.data());
        DrawBox(context_, list[i].content->BoundsMin(), list[i].content->BoundsMax(), rgba);
    }
    glLoadMatrixd(view.m.data());
}

void DrawBox(TOpenGLContext& context, const TVec3& lo, const TVec3& hi, const TRGBA& rgba) {
    context.SetTwoSided(false);
    context.UnbindBuffers();
    glColor4f(rgba[0], rgba[1], rgba[2], rgba[3]);
    // Outward faces, counter-clockwise seen from outside, each with its normal.
    const float x0 = lo.x, y0 = lo.y, z0 = lo.z, x1 = hi.x, y1 = hi.y, z1 = hi.z;
    const float faces[6][3 + 12] = {
        {0, 0, -1, x0, y0, z0, x0, y1, z0, x1, y1, z0, x1, y0, z0},
        {0, 0, 1, x0, y0, z1, x1, y0, z1, x1, y1, z1, x0, y1, z1},
        {0, -1, 0, x0, y0, z0, x1, y0, z0, x1, y0, z1, x0, y0, z1},
        {0, 1, 0, x0, y1, z0, x0, y1, z1, x1, y1, z1, x1, y1, z0},
        {-1, 0, 0, x0, y0, z0, x0, y0, z1, x0, y1, z1, x0, y1, z0},
        {1, 0, 0, x1, y0, z0, x1, y1, z0, x1, y1, z1, x1, y0, z1},
    };
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glBegin(GL_QUADS);
    for (const auto& f : faces) {
        glNormal3f(f[0], f[1], f[2]);
        for (int k = 0; k < 4; ++k)
            glVertex3f(f[3 + 3 * k], f[4 + 3 * k], f[5 + 3 * k]);
    }
    glEnd();
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
}

} // namespace qv
