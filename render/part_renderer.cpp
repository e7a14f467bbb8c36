#include "render/part_renderer.h"

#include "app/log.h"
#include "foundation/numconv.h"
#include "render/gl_api.h"

namespace qv {

TRGBA ContrastColour(const TRGBA& c) {
    TRGBA out = c;
    for (int i = 0; i < 3; ++i) {
        const float v = c[static_cast<size_t>(i)];
        out[static_cast<size_t>(i)] = v < 0.4f ? 1.0f : v <= 0.6f ? std::max(1.0f - v, 0.25f) : 0.25f;
    }
    return out;
}

const TLDPartRenderer::TPartData& TLDPartRenderer::DataOf(TLDContent* c) {
    auto [it, fresh] = parts_.try_emplace(c);
    if (!fresh) return it->second;
    TPartData& d = it->second;
    const TLDOptimisedData& o = c->OptimisedData();
    d.certifiedBatches = o.certifiedBatches;
    for (const TLDBatch& b : ContentBatches(*c)) {
        TBatchRange r{b.rgba, b.inherits, static_cast<int32_t>(d.indices.size()), 0};
        const auto t0 = static_cast<size_t>(b.triStart) * 3, t1 = t0 + static_cast<size_t>(b.triCount) * 3;
        d.indices.insert(d.indices.end(), o.triIndices.begin() + static_cast<ptrdiff_t>(t0),
                         o.triIndices.begin() + static_cast<ptrdiff_t>(t1));
        for (int32_t q = b.quadStart; q < b.quadStart + b.quadCount; ++q) {
            const uint32_t* p = &o.quadIndices[static_cast<size_t>(q) * 4];
            d.indices.insert(d.indices.end(), {p[0], p[1], p[2], p[0], p[2], p[3]});
        }
        r.count = static_cast<int32_t>(d.indices.size()) - r.first;
        d.batches.push_back(r);
    }
    return d;
}

bool TLDPartRenderer::Upload(TLDContentInfo& e, const TPartData& d) {
    const TLDOptimisedData& o = e.content->OptimisedData();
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
        const void* data[3] = {o.vertices.data(), o.normals.data(), d.indices.data()};
        const size_t sizes[3] = {o.vertices.size() * 12, o.normals.size() * 12, d.indices.size() * 4};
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
                        liNone, {failed, IntToStr(error), e.content->Name(), e.content->FolderText()});
        Logger().Add(llDetail, "Part will will be rendered from system memory (slower)");
        glDeleteBuffers(3, names);
        return false;
    }
    e.buffers = {names[0], names[1], names[2], 0};
    return true;
}

void TLDPartRenderer::BuildInfoArray(const std::vector<TLDInstance>& list, bool keep,
                                     bool forceSysMemRender) {
    if (!keep) info_.assign(list.size(), TLDContentInfo{});
    info_.resize(list.size());
    std::unordered_map<TLDContent*, size_t> first;
    const bool upload = context_.Version() >= 1.5f && !forceSysMemRender;
    for (size_t i = 0; i < list.size(); ++i) {
        TLDContentInfo& e = info_[i];
        e.index = static_cast<int32_t>(i);
        e.content = list[i].content;
        const TPartData& d = DataOf(e.content);
        if (auto it = first.find(e.content); it != first.end()) {
            e.buffers = info_[it->second].buffers;
            e.onGPU = info_[it->second].onGPU;
        } else {
            first[e.content] = i;
            e.buffers = {};
            e.onGPU = upload && Upload(e, d);
            // The GPU holds the indices now; drop the system-memory copy (peak memory on big models).
            if (e.onGPU) std::vector<uint32_t>().swap(parts_[e.content].indices);
        }
        if (!keep) {
            e.visible = true;
            e.highlighted = false;
        }
    }
}

void TLDPartRenderer::FreeInfoArray(bool clear) {
    std::unordered_map<TLDContent*, bool> done;
    for (TLDContentInfo& e : info_) {
        if (e.onGPU && done.try_emplace(e.content, true).second) {
            const GLuint names[3] = {e.buffers[0], e.buffers[1], e.buffers[2]};
            glDeleteBuffers(3, names);
        }
        e.buffers = {};
        e.onGPU = false;
    }
    if (clear) {
        info_.clear();
        parts_.clear();
    }
}

void TLDPartRenderer::DrawPart(const TLDContentInfo& e, const TPartData& d, const TRGBA& handedDown) {
    const TLDOptimisedData& o = e.content->OptimisedData();
    const char* base = nullptr;
    if (e.onGPU) {
        glBindBuffer(GL_ARRAY_BUFFER, e.buffers[0]);
        glVertexPointer(3, GL_FLOAT, 0, nullptr);
        glBindBuffer(GL_ARRAY_BUFFER, e.buffers[1]);
        glNormalPointer(GL_FLOAT, 0, nullptr);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, e.buffers[2]);
    } else {
        context_.UnbindBuffers();
        glVertexPointer(3, GL_FLOAT, 0, o.vertices.data());
        glNormalPointer(GL_FLOAT, 0, o.normals.data());
        base = reinterpret_cast<const char*>(d.indices.data());
    }
    context_.SetTwoSided(d.certifiedBatches == 0);
    for (size_t b = 0; b < d.batches.size(); ++b) {
        const TBatchRange& r = d.batches[b];
        if (static_cast<int>(b) == d.certifiedBatches) context_.SetTwoSided(true);
        TRGBA c = r.inherits ? handedDown : r.rgba;
        if (e.highlighted) c = ContrastColour(c);
        glColor4f(c[0], c[1], c[2], c[3]);
        const bool stipple = c[3] < 1;
        if (stipple) glEnable(GL_POLYGON_STIPPLE);
        glDrawElements(GL_TRIANGLES, r.count, GL_UNSIGNED_INT, base + static_cast<size_t>(r.first) * 4);
        if (stipple) glDisable(GL_POLYGON_STIPPLE);
    }
}

void TLDPartRenderer::Draw(const std::vector<TLDInstance>& list, const TMatrix4& view, const TRGBA& rgba) {
    glMatrixMode(GL_MODELVIEW);
    for (size_t i = 0; i < list.size() && i < info_.size(); ++i) {
        const TLDContentInfo& e = info_[i];
        if (!e.visible) continue;
        const TLDInstance& inst = list[i];
        const TMatrix4 m = MatrixMultiply(inst.matrix, view);
        glLoadMatrixd(m.m.data());
        DrawPart(e, DataOf(inst.content), inst.colour == 16 ? rgba : inst.rgba);
    }
    context_.UnbindBuffers();
    glLoadMatrixd(view.m.data());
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
