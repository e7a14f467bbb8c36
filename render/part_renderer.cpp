#include "render/part_renderer.h"

#include "app/log.h"
#include "foundation/numconv.h"
#include "ldraw/ld_grid_snap.h"
#include "ldraw/ld_library.h"
#include "render/gl_api.h"
#include "render/view_camera.h"

#include <cmath>
#include <cstring>
#include <numeric>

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
    m.certifiedBatches = o.certifiedBatches;
    const std::vector<TLDBatch> batches = MeshBatches(o, materials);
    // The faces batch by batch, each batch's triangles before its quads.
    std::vector<TFaceBox> faces;
    std::vector<const uint32_t*> corners; // the face's indices (3 or 4)
    std::vector<size_t> batchFaces{0};
    auto addFace = [&](const uint32_t* p, int n) {
        TFaceBox f{o.vertices[p[0]], o.vertices[p[0]], n - 2};
        for (int k = 1; k < n; ++k) {
            const TVec3& v = o.vertices[p[k]];
            f.lo = {std::min(f.lo.x, v.x), std::min(f.lo.y, v.y), std::min(f.lo.z, v.z)};
            f.hi = {std::max(f.hi.x, v.x), std::max(f.hi.y, v.y), std::max(f.hi.z, v.z)};
        }
        faces.push_back(f);
        corners.push_back(p);
    };
    for (const TLDBatch& b : batches) {
        for (int32_t t = b.triStart; t < b.triStart + b.triCount; ++t)
            addFace(&o.triIndices[static_cast<size_t>(t) * 3], 3);
        for (int32_t q = b.quadStart; q < b.quadStart + b.quadCount; ++q)
            addFace(&o.quadIndices[static_cast<size_t>(q) * 4], 4);
        batchFaces.push_back(faces.size());
    }
    const TMeshClusters clusters = ClusterFaces(faces);
    m.clusterLo = clusters.lo;
    m.clusterHi = clusters.hi;
    const size_t count = std::max<size_t>(clusters.lo.size(), 1);
    m.clusterTriangles.assign(count, 0);
    m.clusterRanges.assign(batches.size() * count, {});
    std::vector<uint32_t> renumbered(o.vertices.size());
    std::vector<uint32_t> seenIn(o.vertices.size(), 0); // 1 + the run that numbered the vertex last
    uint32_t run = 0;
    std::vector<size_t> order;
    for (size_t bi = 0; bi < batches.size(); ++bi) {
        const TLDBatch& b = batches[bi];
        const auto batchLowest = static_cast<uint32_t>(m.vertices.size());
        TBatchRange r{b.colour, b.rgba,      b.inherits, static_cast<int32_t>(m.indices.size()),
                      0,        batchLowest, batchLowest};
        order.resize(batchFaces[bi + 1] - batchFaces[bi]);
        std::iota(order.begin(), order.end(), batchFaces[bi]);
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t x, size_t y) { return clusters.clusterOf[x] < clusters.clusterOf[y]; });
        size_t at = 0;
        for (size_t c = 0; c < count; ++c) {
            ++run;
            TClusterRange& cr = m.clusterRanges[bi * count + c];
            cr.first = static_cast<int32_t>(m.indices.size());
            cr.lowest = cr.highest = static_cast<uint32_t>(m.vertices.size());
            auto add = [&](uint32_t v) {
                if (seenIn[v] != run) {
                    seenIn[v] = run;
                    renumbered[v] = static_cast<uint32_t>(m.vertices.size());
                    m.vertices.push_back(o.vertices[v]);
                    m.normals.push_back(o.normals[v]);
                }
                m.indices.push_back(renumbered[v]);
            };
            for (; at < order.size() && clusters.clusterOf[order[at]] == c; ++at) {
                const uint32_t* p = corners[order[at]];
                if (faces[order[at]].triangles == 1)
                    for (int k = 0; k < 3; ++k)
                        add(p[k]);
                else
                    for (const int k : {0, 1, 2, 0, 2, 3})
                        add(p[k]);
                m.clusterTriangles[c] += faces[order[at]].triangles;
            }
            cr.count = static_cast<int32_t>(m.indices.size()) - cr.first;
            if (m.vertices.size() > cr.lowest) cr.highest = static_cast<uint32_t>(m.vertices.size()) - 1;
        }
        r.count = static_cast<int32_t>(m.indices.size()) - r.first;
        if (m.vertices.size() > batchLowest) r.highest = static_cast<uint32_t>(m.vertices.size()) - 1;
        m.batches.push_back(r);
    }
    m.triangles = static_cast<int64_t>(m.indices.size() / 3);
    PackIndices(m);
}

void TLDPartRenderer::PackIndices(TDrawMesh& m) {
    // Half the index bytes to fetch where 16 bits reach every vertex (nearly every part).
    m.indexSize = m.vertices.size() <= 0x10000 ? 2 : 4;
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
    if (level > 0) l.mesh.reset(); // the draw mesh has its own copy; snapping starts from level 0
    if (upload) UploadAndDrop(*l.draw, *c);
    return *l.draw;
}

std::vector<TLDPartRenderer::TDrawMesh*> TLDPartRenderer::MeshesOf(TPartData& d) {
    std::vector<TDrawMesh*> out{&d.full};
    for (TLowLevel& l : d.low)
        if (l.draw) out.push_back(l.draw.get());
    return out;
}

void TLDPartRenderer::UploadAndDrop(TDrawMesh& m, const TLDContent& c) {
    // Once on the GPU the system-memory copies go (peak memory on big models).
    if (!Upload(m, c)) return;
    std::vector<uint8_t>().swap(m.indexData);
    std::vector<TVec3>().swap(m.vertices);
    std::vector<TVec3>().swap(m.normals);
}

bool TLDPartRenderer::Upload(TDrawMesh& m, const TLDContent& c) {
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
        const void* data[3] = {m.vertices.data(), m.normals.data(), m.indexData.data()};
        const size_t sizes[3] = {m.vertices.size() * 12, m.normals.size() * 12, m.indexData.size()};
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
            if (uploads_ && !m.onGPU) UploadAndDrop(m, *e.content);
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

void TLDPartRenderer::DrawMesh(const TDrawMesh& m, bool highlighted, const TRGBA& handedDown,
                               uint64_t clusters) {
    const char* base = nullptr;
    if (m.onGPU) {
        glBindBuffer(GL_ARRAY_BUFFER, m.buffers[0]);
        glVertexPointer(3, GL_FLOAT, 0, nullptr);
        glBindBuffer(GL_ARRAY_BUFFER, m.buffers[1]);
        glNormalPointer(GL_FLOAT, 0, nullptr);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.buffers[2]);
    } else {
        context_.UnbindBuffers();
        glVertexPointer(3, GL_FLOAT, 0, m.vertices.data());
        glNormalPointer(GL_FLOAT, 0, m.normals.data());
        base = reinterpret_cast<const char*>(m.indexData.data());
    }
    const GLenum type = m.indexSize == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
    auto draw = [&](int32_t first, int32_t count, uint32_t lowest, uint32_t highest) {
        glDrawRangeElements(GL_TRIANGLES, lowest, highest, count, type,
                            base + static_cast<size_t>(first) * static_cast<size_t>(m.indexSize));
    };
    const size_t count = m.Clusters();
    const bool whole = count <= 1 || clusters == m.AllClusters();
    context_.SetTwoSided(m.certifiedBatches == 0);
    for (size_t b = 0; b < m.batches.size(); ++b) {
        const TBatchRange& r = m.batches[b];
        if (static_cast<int>(b) == m.certifiedBatches) context_.SetTwoSided(true);
        TRGBA c = r.inherits ? handedDown : r.rgba;
        if (highlighted) c = ContrastColour(c);
        glColor4f(c[0], c[1], c[2], c[3]);
        const bool stipple = c[3] < 1;
        if (stipple) glEnable(GL_POLYGON_STIPPLE);
        if (whole)
            draw(r.first, r.count, r.lowest, r.highest);
        else
            // Each run of clusters drawn is one call: their indices and vertices follow each other.
            for (size_t k = 0; k < count;) {
                if (!(clusters >> k & 1)) {
                    ++k;
                    continue;
                }
                const TClusterRange& from = m.clusterRanges[b * count + k];
                int32_t n = 0;
                uint32_t highest = from.lowest;
                for (; k < count && (clusters >> k & 1); ++k) {
                    const TClusterRange& cr = m.clusterRanges[b * count + k];
                    n += cr.count;
                    if (cr.count > 0) highest = cr.highest;
                }
                if (n > 0) draw(from.first, n, from.lowest, highest);
            }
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
    chunk_ = kFirstChunk;
    drawnTriangles_ = 0;
    frame_.clear();
    if (occlusionTests) {
        occlusion_.Prepare(list.size());
        if (clustersSeen_.size() != list.size()) {
            clustersSeen_.assign(list.size(), ~0ull);
            clustersMesh_.assign(list.size(), nullptr);
        }
    }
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
                        .drawnClusters = 0};
        if (moving) {
            const double pixels = MaxPixelsPerUnit(lo, hi, instToClip, viewport[2], viewport[3]);
            const size_t level = SnapLevel(pixels);
            item.mesh = &LowDetailOf(inst.content, d, uploads_ && e.onGPU, level);
            item.boxMargin = level > 0 ? kSnapSteps[level - 1] / 2 : 0;
            item.nearEye = std::isinf(pixels);
        }
        // What the last frame showed is drawn at once (the rasterizer starts on it while the rest of
        // the frame is gathered); the others wait for the test.
        const uint64_t all = item.mesh->AllClusters();
        if (!occlusionTests || item.nearEye)
            DrawItem(list, item, rgba, all);
        else if (occlusion_.SeenLastFrame(i))
            DrawItem(list, item, rgba, clustersMesh_[i] == item.mesh ? clustersSeen_[i] : all);
        if (occlusionTests) frame_.push_back(item);
    }
    if (occlusionTests)
        DrawWithOcclusionTests(list, rgba, {viewport[0], viewport[1], viewport[2], viewport[3]});
    context_.UnbindBuffers();
    glLoadMatrixd(view.m.data());
}

void TLDPartRenderer::DrawItem(const std::vector<TLDInstance>& list, TFrameItem& item, const TRGBA& rgba,
                               uint64_t clusters) {
    const TLDInstance& inst = list[item.index];
    glLoadMatrixd(item.modelView.m.data());
    DrawMesh(*item.mesh, info_[item.index].highlighted, inst.colour == 16 ? rgba : inst.rgba, clusters);
    item.drawnClusters |= clusters;
    int64_t triangles = item.mesh->triangles;
    if (clusters != item.mesh->AllClusters()) {
        triangles = 0;
        for (size_t k = 0; k < item.mesh->Clusters(); ++k)
            if (clusters >> k & 1) triangles += item.mesh->clusterTriangles[k];
    }
    drawnTriangles_ += triangles;
    if (flushInChunks_ && (unflushed_ += triangles) >= chunk_) {
        glFlush();
        unflushed_ = 0;
        chunk_ = std::min(chunk_ * 2, kFlushTriangles);
    }
}

bool TLDPartRenderer::WidenedBoxHidden(const TVec3& lo, const TVec3& hi, float margin,
                                       const TFrameItem& item) const {
    return occlusion_.BoxHidden({lo.x - margin, lo.y - margin, lo.z - margin},
                                {hi.x + margin, hi.y + margin, hi.z + margin}, item.toClip);
}

bool TLDPartRenderer::BoxHidden(const std::vector<TLDInstance>& list, const TFrameItem& item) const {
    // A little beyond the part's own faces, which may lie on its box (and beyond where snapping moves them).
    TLDContent& c = *list[item.index].content;
    return WidenedBoxHidden(c.BoundsMin(), c.BoundsMax(), item.boxMargin + kBoxSlack, item);
}

bool TLDPartRenderer::ClusterHidden(const TFrameItem& item, size_t cluster) const {
    // The cluster's box is that of the very vertices drawn (snapped ones included).
    return WidenedBoxHidden(item.mesh->clusterLo[cluster], item.mesh->clusterHi[cluster], kBoxSlack, item);
}

void TLDPartRenderer::DrawWithOcclusionTests(const std::vector<TLDInstance>& list, const TRGBA& rgba,
                                             const std::array<int, 4>& viewport) {
    // One read-back a frame: the depth of what the last frame showed. It decides what else this frame
    // draws, and what the next one draws first: what it hides now stays hidden by the rest of the frame,
    // and what this frame adds counts as seen (dropped next time if the read-back then hides it). A
    // second read-back at the end would choose a little more exactly but cost more than it saves.
    const auto [x, y, w, h] = viewport;
    const bool captured = occlusion_.Capture(x, y, w, h);
    unflushed_ = 0; // the read-back waited for everything drawn so far
    chunk_ = kFirstChunk;
    int64_t total = 0, hidden = 0;
    for (TFrameItem& item : frame_) {
        const TDrawMesh& m = *item.mesh;
        total += m.triangles;
        if (captured && BoxHidden(list, item)) {
            hidden += m.triangles;
            occlusion_.SetSeen(item.index, false);
            continue;
        }
        // Of a part that shows, the clusters that show (the studs inside the brick above do not).
        uint64_t seen = m.AllClusters();
        if (captured && m.Clusters() > 1)
            for (size_t k = 0; k < m.Clusters(); ++k)
                if (ClusterHidden(item, k)) {
                    seen &= ~(1ull << k);
                    hidden += m.clusterTriangles[k];
                }
        if (const uint64_t rest = seen & ~item.drawnClusters) DrawItem(list, item, rgba, rest);
        occlusion_.SetSeen(item.index, seen != 0);
        clustersSeen_[item.index] = seen;
        clustersMesh_[item.index] = &m;
    }
    // Where the tests leave out little the next frames go without them.
    if (captured && total >= kTestsPauseAbove && hidden * kTestsWorthwhile < total)
        testsPaused_ = kTestsPause;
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
