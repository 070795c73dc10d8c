#include "common/render/gl/GlRenderer.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <limits>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "common/core/GameObject.h"
#include "common/core/Log.h"
#include "common/core/World.h"
#include "common/render/Camera.h"
#include "common/render/FrameSamples.h"
#include "common/render/Mesh.h"
#include "common/render/MeshRenderer.h"
#include "common/render/MipChain.h"
#include "common/render/RenderReport.h"
#include "common/render/RenderWarmUp.h"
#include "common/render/gl/GlShaders.h"

namespace nf::gl {
namespace {

// How wide the smoothing pass draws the outlines, in pixels: wide enough to cover every pixel whose
// centre lies within half a pixel of the edge, on either side.
constexpr float kEdgeLineWidth = 2.0f;
// Uploaded data nobody drew for this many frames is released (about ten seconds at 60 frames a second).
constexpr std::uint64_t kEvictAfterFrames = 600;
// Pictures loaded ahead for the next scene are handed to the driver a band of rows at a time, about this
// many bytes a frame (their smaller copies included): the software driver takes 1-2 ms a megabyte, so a
// large sprite sheet costs a few frames a few milliseconds each while the old scene fades out, rather
// than one long frame as the new one appears.
constexpr std::size_t kUploadAheadBytesPerFrame = 3u << 20;
// A picture drawn with at most this many of its texels to a pixel is sampled from its full size alone: its
// smaller copies would add little (none at one texel a pixel or fewer), and choosing between them costs
// the software driver about half of each sprite pixel. The 1x art on a 720-row screen is drawn at 1.07.
constexpr float kFullSizeUpTo = 1.2f;
// Neighbouring triangles closer than this to coplanar share a smooth surface; sharper folds get a line.
const float kCreaseCos = std::cos(30.0f * kDegToRad);
// Light on a face: ambient plus key times its diffuse term. The light comes from above and in front of the
// viewer, so the faces a child looks at stay bright and keep their true colour, while a cube still shows
// three clearly different faces: seen from high up (the table) its top is at 100% and its front at 68%;
// seen from a little above and to its left (the picture of the building, the stack at the right of the
// table) its top 98%, its left side 87% and its front 73%. Much below 70% a yellow side reads as olive
// and an orange one as brown.
constexpr float kAmbient = 0.68f;
constexpr float kKey = 0.36f;
// Towards the key light, in view space: up, a little to the left and in front of the viewer (who looks
// along +z).
const Vec3 kLightDirection = glm::normalize(Vec3(-0.35f, 0.6f, -0.72f));

struct Vertex {
    float position[3];
    float normal[3];
    float uv[2];
    std::uint8_t color[4];
    std::uint8_t edge[4];
};
static_assert(sizeof(Vertex) == 40);

double NowMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Adds the time from its making to its end to a figure of the frame's report.
struct PhaseTimer {
    double& into;
    double start = NowMs();
    ~PhaseTimer() { into += NowMs() - start; }
};

std::uint8_t ToByte(float v) { return std::uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// Which sides of each triangle get an outline: bit k stands for the side opposite corner k. A side is an
// outline unless another triangle shares it (by position, across submeshes) lying nearly in the same plane
// and facing the same way; the two halves of a quad join without a line, a cube's corners and a card
// face's border keep theirs.
std::vector<std::uint8_t> FindOutlines(const std::vector<Vec3>& corners) {
    const std::size_t triangles = corners.size() / 3;
    std::vector<std::uint8_t> outline(triangles, 0);
    if (triangles == 0) return outline;

    Vec3 lo = corners[0], hi = corners[0];
    for (const Vec3& p : corners) lo = glm::min(lo, p), hi = glm::max(hi, p);
    Vec3 extent = hi - lo;
    float cell = std::max({extent.x, extent.y, extent.z}) * 1e-4f;
    if (!(cell > 0) || !std::isfinite(cell)) cell = 1e-6f;

    // Corners at (nearly) the same place get the same number.
    struct CellHash {
        std::size_t operator()(const std::array<std::int64_t, 3>& k) const {
            std::uint64_t h = 1469598103934665603ull;
            for (std::int64_t v : k) h = (h ^ std::uint64_t(v)) * 1099511628211ull;
            return std::size_t(h);
        }
    };
    std::unordered_map<std::array<std::int64_t, 3>, std::uint32_t, CellHash> welded;
    welded.reserve(corners.size());
    std::vector<std::uint32_t> ids(corners.size());
    for (std::size_t i = 0; i < corners.size(); ++i) {
        Vec3 q = glm::round((corners[i] - lo) / cell);
        std::array<std::int64_t, 3> key{std::int64_t(q.x), std::int64_t(q.y), std::int64_t(q.z)};
        ids[i] = welded.emplace(key, std::uint32_t(welded.size())).first->second;
    }

    std::vector<Vec3> faceNormal(triangles);
    for (std::size_t t = 0; t < triangles; ++t) {
        Vec3 n = glm::cross(corners[3 * t + 1] - corners[3 * t], corners[3 * t + 2] - corners[3 * t]);
        float len = glm::length(n);
        faceNormal[t] = len > 1e-12f && std::isfinite(len) ? n / len : Vec3(0);
    }

    struct Side {
        std::uint64_t key;
        std::uint32_t triangle;
        std::uint8_t corner;
    };
    std::vector<Side> sides;
    sides.reserve(triangles * 3);
    for (std::size_t t = 0; t < triangles; ++t) {
        if (faceNormal[t] == Vec3(0)) continue;  // slivers (a sphere's poles) draw no lines
        for (std::uint8_t k = 0; k < 3; ++k) {
            std::uint32_t a = ids[3 * t + (k + 1) % 3], b = ids[3 * t + (k + 2) % 3];
            if (a == b) continue;
            sides.push_back({std::uint64_t(std::min(a, b)) << 32 | std::max(a, b), std::uint32_t(t), k});
        }
    }
    std::sort(sides.begin(), sides.end(), [](const Side& x, const Side& y) { return x.key < y.key; });
    for (std::size_t i = 0; i < sides.size();) {
        std::size_t end = i;
        while (end < sides.size() && sides[end].key == sides[i].key) ++end;
        for (std::size_t m = i; m < end; ++m) {
            bool smooth = false;
            for (std::size_t o = i; o < end && !smooth; ++o)
                smooth = o != m && sides[o].triangle != sides[m].triangle &&
                         glm::dot(faceNormal[sides[m].triangle], faceNormal[sides[o].triangle]) > kCreaseCos;
            if (!smooth) outline[sides[m].triangle] |= std::uint8_t(1u << sides[m].corner);
        }
        i = end;
    }
    return outline;
}

// How fast u and v change along a triangle at most, per unit of its corners' space: the lengths of their
// gradients in its plane. Zero for a sliver.
Vec2 UvRate(const Vec3* p, const Vec2* uvs, const std::uint32_t* index) {
    const Vec3 e1 = p[1] - p[0], e2 = p[2] - p[0];
    const Vec2 d1 = uvs[index[1]] - uvs[index[0]], d2 = uvs[index[2]] - uvs[index[0]];
    const float a = glm::dot(e1, e1), b = glm::dot(e1, e2), c = glm::dot(e2, e2);
    const float det = a * c - b * b;
    if (!(det > 1e-12f * a * c) || !std::isfinite(det)) return Vec2(0);
    // The gradient g of a coordinate in the plane meets g.e1 = d1 and g.e2 = d2.
    Vec2 rate;
    for (int k = 0; k < 2; ++k) {
        const float x = (c * d1[k] - b * d2[k]) / det, y = (a * d2[k] - b * d1[k]) / det;
        rate[k] = glm::length(x * e1 + y * e2);
    }
    return rate;
}

// Whether six triangle corners make one flat convex four-sided shape, covered once by its two triangles;
// if so `out` has its corners in order round it.
bool FlatQuad(const std::vector<Vec3>& corners, std::array<Vec3, 4>& out) {
    if (corners.size() != 6) return false;
    std::vector<Vec3> unique;
    for (const Vec3& p : corners)
        if (std::find(unique.begin(), unique.end(), p) == unique.end()) unique.push_back(p);
    if (unique.size() != 4) return false;
    const Vec3 n = glm::cross(corners[1] - corners[0], corners[2] - corners[0]);
    const float size = glm::length(n);
    if (!(size > 1e-12f) || !std::isfinite(size)) return false;
    const Vec3 normal = n / size;
    for (const Vec3& p : unique)
        if (std::abs(glm::dot(p - corners[0], normal)) > 1e-5f * std::sqrt(size)) return false;
    // In order of angle round their middle, seen along the normal.
    const Vec3 middle = (unique[0] + unique[1] + unique[2] + unique[3]) * 0.25f;
    const Vec3 u = glm::normalize(unique[0] - middle), v = glm::cross(normal, u);
    std::sort(unique.begin(), unique.end(), [&](const Vec3& a, const Vec3& b) {
        return std::atan2(glm::dot(a - middle, v), glm::dot(a - middle, u)) <
               std::atan2(glm::dot(b - middle, v), glm::dot(b - middle, u));
    });
    float area = 0;
    for (int i = 0; i < 4; ++i) {
        const Vec3 turn =
            glm::cross(unique[std::size_t(i)] - middle, unique[std::size_t((i + 1) % 4)] - middle);
        const Vec3 edgeTurn = glm::cross(unique[std::size_t((i + 1) % 4)] - unique[std::size_t(i)],
                                         unique[std::size_t((i + 2) % 4)] - unique[std::size_t((i + 1) % 4)]);
        if (glm::dot(edgeTurn, normal) <= 0) return false;  // not convex
        area += glm::dot(turn, normal) * 0.5f;
    }
    // The two triangles cover it exactly once: their areas add up to its own.
    float triangles = 0;
    for (int t = 0; t < 2; ++t)
        triangles += glm::length(glm::cross(corners[std::size_t(3 * t + 1)] - corners[std::size_t(3 * t)],
                                            corners[std::size_t(3 * t + 2)] - corners[std::size_t(3 * t)])) *
                     0.5f;
    if (std::abs(triangles - area) > 1e-4f * area) return false;
    std::copy(unique.begin(), unique.end(), out.begin());
    return true;
}

struct GpuMesh {
    GLuint vao = 0, vbo = 0;
    std::uint64_t version = 0;
    struct Range {
        GLint first = 0;
        GLsizei count = 0;
    };
    std::vector<Range> submeshes;
    // For each submesh, how fast its texture coordinates (u, v) change along it at most, per unit of the
    // mesh's own space: with the picture's size, the texels a unit spans.
    std::vector<Vec2> uvRate;
    std::vector<bool> opaqueTexels;  // Mesh::opaqueTexels, for each submesh
    bool flat = false;  // every corner at the same z (sprites, text): its x and y axes say its scale
    // A mesh that is one flat convex four-sided shape (two triangles, such as a table) has its corners
    // here in order round it; `quad` says whether it is one.
    bool quad = false;
    std::array<Vec3, 4> quadCorners{};
    // The same for each submesh on its own (a sliced sprite's middle); `quad` in each says whether it is one.
    struct SubmeshQuad {
        bool quad = false;
        std::array<Vec3, 4> corners{};
    };
    std::vector<SubmeshQuad> submeshQuads;
    // The outlines as line segments, after all the triangles (what the smoothing pass draws).
    Range lines;
    bool hasColors = false;
    // The corners and picture corners of Mesh::Quad: a picture on it can be copied, not drawn.
    bool unitQuad = false;
    Vec3 centre{0, 0, 0};
    float radius = 0;               // of a sphere about `centre` holding every corner
    Vec3 lo{0, 0, 0}, hi{0, 0, 0};  // a box holding every corner
    std::uint64_t lastUsed = 0;
    std::uint64_t id = 0;  // the mesh's ResourceId: a new mesh is never taken for the one before it
};

struct GpuTexture {
    GLuint texture = 0;
    std::uint64_t version = 0;
    int width = 0, height = 0;
    bool linearFilter = true, mipmaps = false;
    bool immutable = false;  // its storage was made whole (glTexStorage2D): it cannot change shape
    // Render targets only.
    GLuint fbo = 0, depth = 0;
    bool drawn = false;  // something has been drawn into it at its present size
    std::uint64_t signature = 0;
    double drawnAt = -1e9;
    // Pixels on their way back: read into a pixel buffer without waiting, copied out once done.
    GLuint pbo = 0;
    bool readPending = false;
    std::uint64_t readFrame = 0, readVersion = 0;
    std::weak_ptr<Texture> readInto;
    std::uint64_t lastUsed = 0;
    // The picture this copy is of: the copy goes as soon as the picture does. While it lives, a copy
    // whose pixels were let go stays (there is nothing to upload it from but the file again).
    std::weak_ptr<const Texture> owner;
    bool owned = false;
    // A picture loaded ahead, handed over a band of rows at a time: the level and row next to send, or
    // -1 once it is whole. Never drawn before it is whole.
    int bandLevel = -1, bandRow = 0;
};

// Uniform locations of one program.
struct Program {
    GLuint id = 0;
    GLint modelView = -1, projection = -1, normalMatrix = -1, color = -1, texture = -1;
    GLint lightDirection = -1, ambient = -1, key = -1, rim = -1, edge = -1, edgeWidth = -1, orthographic = -1;
    GLint lighten = -1;
    GLint texel = -1, viewport = -1;  // the smoothing pass
};

GLuint CompileShader(GLenum kind, const char* source, std::string& error) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char info[2048] = {};
        glGetShaderInfoLog(s, sizeof info, nullptr, info);
        error = std::string(kind == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + info;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// `defines` go right after the fragment shader's first line (its version).
bool LinkProgram(const char* name, const char* vertex, const char* fragment, const char* defines,
                 Program& out, std::string& error) {
    std::string source = fragment;
    source.insert(source.find('\n') + 1, defines);
    GLuint vs = CompileShader(GL_VERTEX_SHADER, vertex, error);
    GLuint fs = vs ? CompileShader(GL_FRAGMENT_SHADER, source.c_str(), error) : 0;
    if (!fs) {
        if (vs) glDeleteShader(vs);
        error = std::string(name) + " " + error;
        return false;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char info[2048] = {};
        glGetProgramInfoLog(p, sizeof info, nullptr, info);
        error = std::string(name) + " program: " + info;
        glDeleteProgram(p);
        return false;
    }
    out.id = p;
    out.modelView = glGetUniformLocation(p, "uModelView");
    out.projection = glGetUniformLocation(p, "uProjection");
    out.normalMatrix = glGetUniformLocation(p, "uNormalMatrix");
    out.color = glGetUniformLocation(p, "uColor");
    out.texture = glGetUniformLocation(p, "uTexture");
    out.lightDirection = glGetUniformLocation(p, "uLightDirection");
    out.ambient = glGetUniformLocation(p, "uAmbient");
    out.key = glGetUniformLocation(p, "uKey");
    out.rim = glGetUniformLocation(p, "uRim");
    out.edge = glGetUniformLocation(p, "uEdge");
    out.lighten = glGetUniformLocation(p, "uLighten");
    out.edgeWidth = glGetUniformLocation(p, "uEdgeWidth");
    out.orthographic = glGetUniformLocation(p, "uOrthographic");
    out.texel = glGetUniformLocation(p, "uTexel");
    out.viewport = glGetUniformLocation(p, "uViewport");
    glUseProgram(p);
    glUniform1i(out.texture, 0);
    return true;
}

// What one submesh of one renderer needs to be drawn.
struct DrawItem {
    const GpuMesh* mesh;
    int submesh;
    const Material* material;
    const Mat4* model;
    float depth;  // along the camera's view axis
    int sortingOrder;
    std::uint32_t sequence;  // scene order, to keep ties stable
    bool mirrored;
};

struct VisibleRenderer {
    const Renderer* renderer;
    const GpuMesh* mesh;
    Mat4 model;
    LayerMask layerBit;
    bool mirrored;
    Vec3 sphereCentre;  // world space
    float sphereRadius;
};

// The six planes (inside: n·p + d >= 0) of what a camera sees, from its projection times view matrix.
struct Frustum {
    std::array<Vec4, 6> planes;
    explicit Frustum(const Mat4& m) {
        auto row = [&](int i) { return Vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
        const Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
        planes = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
        for (Vec4& p : planes) {
            float len = glm::length(Vec3(p));
            if (len > 0) p /= len;
        }
    }
    bool MaySee(Vec3 centre, float radius) const {
        for (const Vec4& p : planes)
            if (glm::dot(Vec3(p), centre) + p.w < -radius) return false;
        return true;
    }
};

// Mixes values into a number that changes when any of them does.
struct Signature {
    std::uint64_t h = 1469598103934665603ull;
    void Bytes(const void* data, std::size_t size) {
        const auto* b = static_cast<const std::uint8_t*>(data);
        for (std::size_t i = 0; i < size; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    template <class T>
    void Add(const T& v) {
        Bytes(&v, sizeof v);
    }
};

bool IsTransparent(const Material& m) {
    return m.transparent || m.color.a < 1.0f || m.shader == ShaderKind::Sprite;
}

}  // namespace

struct GlRenderer::Impl {
    // By ShaderKind, then the same looks for things with neither picture nor vertex colours, then the flat
    // look for a picture shown as it is (see AS_IS in GlShaders.h).
    static constexpr std::size_t kLooks = 3;
    static constexpr std::size_t kAsIs = 2 * kLooks;
    std::array<Program, 2 * kLooks + 1> programs;
    Program smoothing;
    GLuint whiteTexture = 0;
    // Bound in place of a picture's own sampling where its smaller copies are not needed (kFullSizeUpTo).
    GLuint fullSizeSampler = 0;
    int requestedSamples = kFrameSamplesDefault;
    int maxSamples = 0;

    // The frame: the cameras drawing solids draw into `drawFbo`, the rest into `frameFbo`. With
    // multisampling `drawFbo` is a separate multisampled buffer, resolved into `frameFbo` on demand;
    // otherwise both are the same, and the smoothing pass (when on) is its resolve: the frame is copied
    // into `frameCopy`, which the pass reads to draw over the edges of solids in the frame.
    int width = 0, height = 0, samples = 0;
    bool edgePass = false;
    GLuint drawFbo = 0, drawColor = 0, drawDepth = 0;
    GLuint frameFbo = 0, frameColor = 0, frameCopy = 0;
    // The frame's colour alone, for cameras that neither keep nor test depth (pictures over the rest):
    // the software driver then reads no depth for each of their pixels. With multisampling the frame
    // has no depth anyway, and this is `frameFbo`.
    GLuint overlayFbo = 0;
    GLuint passFbo = 0;  // what the camera being drawn draws into
    GLuint copyFbo = 0;  // reads an opaque picture being copied into the frame (CopyPicture)
    bool hasFrame = false, resolved = false;
    bool shownAgain = false;  // the last frame drew nothing and left the one before it
    // What the smoothing pass draws: the outlines of the solids drawn before it, camera by camera. Each of
    // those cameras clears the stencil of its viewport to its number (1, 2, ...), so that the outlines of
    // one leave alone the pixels a camera drawn after it has cleared and drawn over (the picture card
    // over the table).
    struct EdgeDraw {
        GLuint vao;
        GpuMesh::Range lines;
        Mat4 modelView, projection;
        int x0, y0, x1, y1;
        int camera;
        Vec3 lo, hi;  // a box holding the mesh
    };
    std::vector<EdgeDraw> edgeDraws;
    float edgeLineWidth = 1;

    // A screen camera drawing solids whose view stands still (a carousel at rest) is kept as a picture
    // once it has drawn the same thing two frames running, and copied back into the frame instead of
    // drawn while it stays so: its draws and its share of the smoothing pass cost one copy. Kept only
    // where nothing else draws into its pixels before the pass and nothing after it reads their depth
    // (see MayKeep), at one sample a pixel.
    struct KeptView {
        GLuint color = 0, fbo = 0;
        int w = 0, h = 0;
        std::uint64_t shown = 0;      // the signature of what the kept pixels show; 0: none yet
        std::uint64_t previous = 0;   // of what the camera drew in the frame before
        Ref<Camera> camera;           // the view goes with its camera
        std::uint64_t lastFrame = 0;  // the frame it last might have been kept in
    };
    // A camera that could not keep its view for this many frames lets it go; one gone lets it go at once.
    static constexpr std::uint64_t kKeptViewFrames = 8;
    // A whole frame that stands still (a menu nobody touches) is kept the same way, for each world drawn
    // (benchmarks draw two in turns), and copied back whole, with every picture laid over the solids.
    struct KeptFrame {
        KeptView view;  // of the whole frame, its camera unused
        std::uint64_t shown = 0, previous = 0;
        std::uint64_t lastDrawn = 0;  // the frame its world was last drawn in
        std::uint64_t lastStill = 0;  // the frame it last stood still in
    };
    std::unordered_map<const World*, KeptFrame> keptFrames;

    // Whether the frame the solids are drawn into has been cleared whole and nothing drawn into it since,
    // and to which colour: a camera clearing only its own part of the screen to that colour finds it so
    // already (a clear of part of the frame costs a software driver as much as drawing over it, a clear of
    // all of it next to nothing).
    bool untouched = false;
    Color untouchedColor;
    std::unordered_map<const Camera*, KeptView> keptViews;

    std::unordered_map<std::uint64_t, GpuMesh> meshes;
    std::unordered_map<std::uint64_t, GpuTexture> textures;
    std::unordered_set<std::uint64_t> reportedBadMeshes, reportedBadTextures;
    std::uint64_t frame = 0;
    // false: every camera draws every frame (no kept views or frames, nothing left out under a cover,
    // pictures redrawn each frame): the same pixels, which is what that is checked against.
    bool reuse = true;
    GLsync previousFrameDone = nullptr;
    RenderReport report;
    std::array<std::vector<std::uint8_t>, 2> mipScratch;  // one level read while the next is written
    std::deque<std::weak_ptr<Texture>> uploadsAhead;      // loaded ahead, not uploaded yet

    // GL state as last set, to skip redundant calls.
    struct State {
        GLuint program = ~0u;
        int blend = -1, depthTest = -1, depthWrite = -1, cull = -1, frontFaceCw = -1;
        GLuint texture = ~0u;
        GLuint sampler = ~0u;
        GLuint vao = ~0u;
    } state;

    ~Impl() {
        if (previousFrameDone) glDeleteSync(previousFrameDone);
        for (auto& [id, m] : meshes) Release(m);
        for (auto& [id, t] : textures) Release(t);
        for (Program& p : programs)
            if (p.id) glDeleteProgram(p.id);
        if (smoothing.id) glDeleteProgram(smoothing.id);
        if (whiteTexture) glDeleteTextures(1, &whiteTexture);
        if (fullSizeSampler) glDeleteSamplers(1, &fullSizeSampler);
        ReleaseFrame();
    }

    static void Release(GpuMesh& m) {
        if (m.vao) glDeleteVertexArrays(1, &m.vao);
        if (m.vbo) glDeleteBuffers(1, &m.vbo);
        m.vao = m.vbo = 0;
    }
    static void Release(GpuTexture& t) {
        if (t.pbo) glDeleteBuffers(1, &t.pbo);
        t.pbo = 0;
        t.readPending = false;
        t.drawn = false;
        if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
        if (t.depth) glDeleteRenderbuffers(1, &t.depth);
        if (t.texture) glDeleteTextures(1, &t.texture);
        t.fbo = t.depth = t.texture = 0;
    }
    static void Release(KeptView& k) {
        if (k.fbo) glDeleteFramebuffers(1, &k.fbo);
        if (k.color) glDeleteRenderbuffers(1, &k.color);
        k.fbo = k.color = 0;
        k.shown = 0;
    }
    void ReleaseKeptViews() {
        for (auto& [cam, k] : keptViews) Release(k);
        keptViews.clear();
        for (auto& [world, k] : keptFrames) Release(k.view);
        keptFrames.clear();
    }
    void ReleaseFrame() {
        ReleaseKeptViews();
        if (drawFbo && drawFbo != frameFbo) glDeleteFramebuffers(1, &drawFbo);
        if (overlayFbo && overlayFbo != frameFbo) glDeleteFramebuffers(1, &overlayFbo);
        if (frameFbo) glDeleteFramebuffers(1, &frameFbo);
        if (drawColor) glDeleteRenderbuffers(1, &drawColor);
        if (drawDepth) glDeleteRenderbuffers(1, &drawDepth);
        if (frameColor) glDeleteRenderbuffers(1, &frameColor);
        ReleaseFrameCopy();
        if (copyFbo) glDeleteFramebuffers(1, &copyFbo);
        copyFbo = 0;
        drawFbo = drawColor = drawDepth = frameCopy = frameFbo = frameColor = overlayFbo = 0;
        frameBufferBytes = 0;
        width = height = 0;
        hasFrame = false;
    }

    // --- the frame buffers
    // The copy of the frame the smoothing pass reads is made when a frame first has solids, and let go of
    // once frames have gone a while without any (kFrameCopyIdleFrames): screens of pictures alone (the
    // menus) never hold it, and a change from one of them to a puzzle does not hold it beside the
    // pictures of both.
    std::uint64_t frameCopyUsed = 0;  // the frame that last read it
    bool frameCopyWanted = false;     // pictures loaded ahead were on their way last frame
    // The frame's colour and depth buffers (the copy aside), for the report.
    std::uint64_t frameBufferBytes = 0;
    void MakeFrameCopy() {
        glGenTextures(1, &frameCopy);
        BindTexture(frameCopy);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        SetSampling(true, false);
    }
    void ReleaseFrameCopy() {
        if (!frameCopy) return;
        if (state.texture == frameCopy) state.texture = ~0u;
        glDeleteTextures(1, &frameCopy);
        frameCopy = 0;
    }
    bool MakeFrame(int w, int h, FrameSmoothing want) {
        ReleaseFrame();
        glGenFramebuffers(1, &frameFbo);
        glGenRenderbuffers(1, &frameColor);
        glBindRenderbuffer(GL_RENDERBUFFER, frameColor);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, frameFbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, frameColor);
        samples = want.samples;
        edgePass = want.edgePass && samples == 0;
        glGenRenderbuffers(1, &drawDepth);
        glBindRenderbuffer(GL_RENDERBUFFER, drawDepth);
        if (samples > 0) {
            glGenFramebuffers(1, &drawFbo);
            glGenRenderbuffers(1, &drawColor);
            glBindRenderbuffer(GL_RENDERBUFFER, drawColor);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
            // The driver may round the count up to one it has.
            glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &samples);
            glBindFramebuffer(GL_FRAMEBUFFER, drawFbo);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, drawColor);
            glBindRenderbuffer(GL_RENDERBUFFER, drawDepth);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, w, h);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                      drawDepth);
            overlayFbo = frameFbo;
        } else {
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                      drawDepth);
            drawFbo = frameFbo;
            glGenFramebuffers(1, &overlayFbo);
            glBindFramebuffer(GL_FRAMEBUFFER, overlayFbo);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, frameColor);
            glBindFramebuffer(GL_FRAMEBUFFER, frameFbo);
        }
        bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, overlayFbo);
        ok = ok && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, frameFbo);
        ok = ok && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        if (!ok) {
            ReleaseFrame();
            return false;
        }
        width = w;
        height = h;
        const std::uint64_t pixels = std::uint64_t(w) * std::uint64_t(h);
        frameBufferBytes = pixels * 4 * (1 + std::uint64_t(std::max(samples, 1)) + std::uint64_t(samples));
        return true;
    }

    FrameSmoothing SmoothingFor() const {
        FrameSmoothing s = FrameSmoothingFor(requestedSamples);
        s.samples = std::min(s.samples, maxSamples);
        return s;
    }

    // Made again when the screen's size changes.
    bool EnsureFrame(int w, int h) {
        if (w == width && h == height && frameFbo) return true;
        const FrameSmoothing wanted = SmoothingFor();
        if (MakeFrame(w, h, wanted)) {
            log::Debug("Frame buffer " + std::to_string(w) + "x" + std::to_string(h) + ", " +
                       std::to_string(samples) + " samples a pixel (" + std::to_string(wanted.samples) +
                       " asked)" + (edgePass ? ", edges of solids smoothed by a pass" : ""));
            return true;
        }
        if (wanted.samples > 0 && MakeFrame(w, h, {0, true})) {
            log::Warning(
                "Multisampled frame buffer refused by the driver; smoothing edges by a pass instead");
            requestedSamples = kFrameSamplesDefault;
            return true;
        }
        if (wanted.edgePass && MakeFrame(w, h, {0, false})) {
            log::Warning("Frame buffer for the smoothing pass refused by the driver; drawing without it");
            requestedSamples = 0;
            return true;
        }
        log::Error("Cannot make a " + std::to_string(w) + "x" + std::to_string(h) + " frame buffer");
        return false;
    }

    void Resolve() {
        if (resolved || !hasFrame) return;
        if (edgePass) {
            SmoothEdges();
        } else if (drawFbo != frameFbo) {
            glDisable(GL_SCISSOR_TEST);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, drawFbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, frameFbo);
            glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
        resolved = true;
    }

    // The smoothing pass over what has been drawn: the frame is copied, and the outlines of the solids
    // drawn over it from the copy (see kEdgeFragmentShader). Depth is left as it is.
    // The part of the frame the outlines of the solids can reach: where their boxes land on the screen,
    // within their cameras' viewports, widened by the lines' width and the pixel read beside each; the
    // whole frame when a box reaches behind an eye.
    std::array<int, 4> EdgeArea() const {
        int x0 = width, y0 = height, x1 = 0, y1 = 0;
        constexpr int kReach = 3;
        for (const EdgeDraw& d : edgeDraws) {
            const Mat4 toClip = d.projection * d.modelView;
            Vec2 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
            for (int k = 0; k < 8; ++k) {
                const Vec3 c(k & 1 ? d.hi.x : d.lo.x, k & 2 ? d.hi.y : d.lo.y, k & 4 ? d.hi.z : d.lo.z);
                const Vec4 clip = toClip * Vec4(c, 1);
                if (!(clip.w > 1e-6f)) return {0, 0, width, height};
                const Vec2 ndc = Vec2(clip) / clip.w;
                lo = glm::min(lo, ndc);
                hi = glm::max(hi, ndc);
            }
            const Vec2 origin(float(d.x0), float(d.y0)), size(float(d.x1 - d.x0), float(d.y1 - d.y0));
            const Vec2 a = origin + (glm::clamp(lo, -1.0f, 1.0f) * 0.5f + 0.5f) * size;
            const Vec2 b = origin + (glm::clamp(hi, -1.0f, 1.0f) * 0.5f + 0.5f) * size;
            x0 = std::min(x0, int(std::floor(a.x)) - kReach);
            y0 = std::min(y0, int(std::floor(a.y)) - kReach);
            x1 = std::max(x1, int(std::ceil(b.x)) + kReach);
            y1 = std::max(y1, int(std::ceil(b.y)) + kReach);
        }
        return {std::max(x0, 0), std::max(y0, 0), std::min(x1, width), std::min(y1, height)};
    }

    void SmoothEdges() {
        if (edgeDraws.empty()) return;
        if (!frameCopy) MakeFrameCopy();
        frameCopyUsed = frame;
        glDisable(GL_SCISSOR_TEST);
        glBindFramebuffer(GL_FRAMEBUFFER, frameFbo);
        BindTexture(frameCopy);
        // Only what the lines read is copied: the rest of the copy is never looked at.
        const auto [ax0, ay0, ax1, ay1] = EdgeArea();
        if (ax1 > ax0 && ay1 > ay0)
            glCopyTexSubImage2D(GL_TEXTURE_2D, 0, ax0, ay0, ax0, ay0, ax1 - ax0, ay1 - ay0);
        UseSmoothing(width, height);
        SetBlend(false);
        SetDepthTest(true);
        SetDepthWrite(false);
        glEnable(GL_SCISSOR_TEST);
        glEnable(GL_STENCIL_TEST);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        glLineWidth(edgeLineWidth);
        for (const EdgeDraw& d : edgeDraws) {
            glStencilFunc(GL_GEQUAL, d.camera, 0xff);  // its own pixels and those of the cameras before it
            glViewport(d.x0, d.y0, d.x1 - d.x0, d.y1 - d.y0);
            glScissor(d.x0, d.y0, d.x1 - d.x0, d.y1 - d.y0);
            glUniform4f(smoothing.viewport, float(d.x0), float(d.y0), float(d.x1 - d.x0), float(d.y1 - d.y0));
            glUniformMatrix4fv(smoothing.modelView, 1, GL_FALSE, glm::value_ptr(d.modelView));
            glUniformMatrix4fv(smoothing.projection, 1, GL_FALSE, glm::value_ptr(d.projection));
            BindVao(d.vao);
            glDrawArrays(GL_LINES, d.lines.first, d.lines.count);
        }
        glLineWidth(1);
        glDisable(GL_STENCIL_TEST);
        glDisable(GL_SCISSOR_TEST);
        edgeDraws.clear();
    }
    void UseSmoothing(int w, int h) {
        UseProgram(smoothing.id);
        glUniform2f(smoothing.texel, 1.0f / float(w), 1.0f / float(h));
        BindTexture(frameCopy);
        BindSampler(0);
    }

    // --- uploads
    const GpuMesh* Upload(const Mesh& mesh) {
        GpuMesh& g = meshes[mesh.resourceId.value()];
        g.lastUsed = frame;
        g.id = mesh.resourceId.value();
        if (g.vao && g.version == mesh.version) return &g;
        g.version = mesh.version;
        PhaseTimer timer{report.meshUploadMs};
        ++report.meshUploads;

        const std::size_t n = mesh.positions.size();
        const bool hasNormals = mesh.normals.size() == n;
        const bool hasUvs = mesh.uvs.size() == n;
        const bool hasColors = mesh.colors.size() == n;
        g.hasColors = hasColors;
        g.unitQuad = n == 4 && hasUvs;
        for (std::size_t i = 0; i < n && g.unitQuad; ++i) {
            const Vec3 p = mesh.positions[i];
            g.unitQuad = std::abs(p.x) == 0.5f && std::abs(p.y) == 0.5f && p.z == 0 &&
                         mesh.uvs[i] == Vec2(p.x + 0.5f, p.y + 0.5f);
        }
        bool badIndex = false;
        std::vector<Vec3> corners;
        std::vector<std::uint32_t> cornerIndex;
        g.submeshes.assign(mesh.submeshes.size(), {});
        for (std::size_t s = 0; s < mesh.submeshes.size(); ++s) {
            const auto& indices = mesh.submeshes[s];
            g.submeshes[s].first = GLint(corners.size());
            for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
                if (indices[i] >= n || indices[i + 1] >= n || indices[i + 2] >= n) {
                    badIndex = true;
                    continue;
                }
                for (int k = 0; k < 3; ++k) {
                    corners.push_back(mesh.positions[indices[i + std::size_t(k)]]);
                    cornerIndex.push_back(indices[i + std::size_t(k)]);
                }
            }
            g.submeshes[s].count = GLsizei(corners.size()) - g.submeshes[s].first;
        }
        if (badIndex && reportedBadMeshes.insert(mesh.resourceId.value()).second)
            log::Error("Mesh " + mesh.name + ": triangles with vertex numbers beyond its " +
                       std::to_string(n) + " vertices are not drawn");

        g.opaqueTexels.assign(g.submeshes.size(), false);
        for (std::size_t s = 0; s < g.submeshes.size() && s < mesh.opaqueTexels.size(); ++s)
            g.opaqueTexels[s] = mesh.opaqueTexels[s];
        g.uvRate.assign(g.submeshes.size(), Vec2(0));
        if (hasUvs) {
            for (std::size_t s = 0; s < g.submeshes.size(); ++s)
                for (GLint c = g.submeshes[s].first; c + 2 < g.submeshes[s].first + g.submeshes[s].count;
                     c += 3)
                    g.uvRate[s] = glm::max(g.uvRate[s], UvRate(&corners[std::size_t(c)], &mesh.uvs[0],
                                                               &cornerIndex[std::size_t(c)]));
        }
        g.flat = !corners.empty();
        for (const Vec3& p : corners) g.flat = g.flat && p.z == corners[0].z;

        std::vector<std::uint8_t> outline = FindOutlines(corners);
        std::vector<Vertex> vertices(corners.size());
        for (std::size_t c = 0; c < corners.size(); ++c) {
            Vertex& v = vertices[c];
            std::uint32_t src = cornerIndex[c];
            const std::size_t t = c / 3, corner = c % 3;
            Vec3 normal;
            if (hasNormals) {
                normal = mesh.normals[src];
            } else {
                // Without normals every triangle is flat, facing the side its corners turn clockwise to.
                normal = glm::cross(corners[3 * t + 1] - corners[3 * t], corners[3 * t + 2] - corners[3 * t]);
                float len = glm::length(normal);
                normal = len > 1e-12f ? normal / len : Vec3(0, 1, 0);
            }
            std::memcpy(v.position, &corners[c], sizeof v.position);
            std::memcpy(v.normal, &normal, sizeof v.normal);
            Vec2 uv = hasUvs ? mesh.uvs[src] : Vec2(0);
            std::memcpy(v.uv, &uv, sizeof v.uv);
            Color col = hasColors ? mesh.colors[src] : Color::White();
            v.color[0] = ToByte(col.r), v.color[1] = ToByte(col.g), v.color[2] = ToByte(col.b);
            v.color[3] = ToByte(col.a);
            for (std::size_t k = 0; k < 3; ++k)
                v.edge[k] = k == corner || !(outline[t] & (1u << k)) ? 255 : 0;
            v.edge[3] = 255;
        }
        // The outlines once each: a crease is a side of two triangles, and a card's inside and outside
        // (two submeshes) share their borders.
        g.lines.first = GLint(vertices.size());
        std::set<std::array<float, 6>> seen;
        for (const GpuMesh::Range& range : g.submeshes) {
            for (GLint c = range.first; c < range.first + range.count; c += 3) {
                const std::size_t t = std::size_t(c) / 3;
                for (std::size_t k = 0; k < 3; ++k) {
                    if (!(outline[t] & (1u << k))) continue;
                    const Vertex a = vertices[3 * t + (k + 1) % 3], b = vertices[3 * t + (k + 2) % 3];
                    std::array<float, 6> key{a.position[0], a.position[1], a.position[2],
                                             b.position[0], b.position[1], b.position[2]};
                    if (std::lexicographical_compare(key.begin() + 3, key.end(), key.begin(),
                                                     key.begin() + 3))
                        std::rotate(key.begin(), key.begin() + 3, key.end());
                    if (!seen.insert(key).second) continue;
                    vertices.push_back(a);
                    vertices.push_back(b);
                    std::memcpy(vertices[vertices.size() - 2].normal, b.position, sizeof b.position);
                    std::memcpy(vertices.back().normal, a.position, sizeof a.position);
                }
            }
        }
        g.lines.count = GLsizei(vertices.size()) - g.lines.first;

        Vec3 lo(0), hi(0);
        if (!corners.empty()) {
            lo = hi = corners[0];
            for (const Vec3& p : corners) lo = glm::min(lo, p), hi = glm::max(hi, p);
        }
        g.centre = (lo + hi) * 0.5f;
        g.lo = lo;
        g.hi = hi;
        g.quad = FlatQuad(corners, g.quadCorners);
        g.submeshQuads.assign(g.submeshes.size(), {});
        for (std::size_t s = 0; s < g.submeshes.size(); ++s)
            if (g.submeshes[s].count == 6) {
                const auto first = corners.begin() + g.submeshes[s].first;
                g.submeshQuads[s].quad = FlatQuad({first, first + 6}, g.submeshQuads[s].corners);
            }
        g.radius = 0;
        for (const Vec3& p : corners) g.radius = std::max(g.radius, glm::distance(p, g.centre));

        if (!g.vao) {
            glGenVertexArrays(1, &g.vao);
            glGenBuffers(1, &g.vbo);
        }
        BindVao(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(Vertex)), vertices.data(),
                     GL_STATIC_DRAW);
        SetVertexLayout();
        return &g;
    }

    // The attributes of Vertex, from the bound array buffer into the bound vertex array.
    static void SetVertexLayout() {
        auto at = [](std::size_t offset) { return reinterpret_cast<const void*>(offset); };
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), at(offsetof(Vertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), at(offsetof(Vertex, normal)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), at(offsetof(Vertex, uv)));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), at(offsetof(Vertex, color)));
        glEnableVertexAttribArray(4);
        glVertexAttribPointer(4, 3, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), at(offsetof(Vertex, edge)));
    }

    static void SetSampling(bool linear, bool mipmaps) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                        linear ? (mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR) : GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }

    // The GL texture to sample for a picture; white when it cannot be had.
    GLuint TextureFor(const std::shared_ptr<Texture>& picture) {
        Texture& t = *picture;
        if (t.renderTarget) {
            GpuTexture* target = Target(t, picture);
            return target ? target->texture : whiteTexture;
        }
        const bool mipmaps = t.linearFilter && t.mipmaps;
        if (auto it = textures.find(t.resourceId.value()); it != textures.end()) {
            GpuTexture& g = it->second;
            if (g.texture && g.version == t.version && g.linearFilter == t.linearFilter &&
                g.mipmaps == mipmaps) {
                // Wanted before all its bands are in: the rest goes at once.
                if (g.bandLevel >= 0) UploadBands(picture, std::numeric_limits<std::size_t>::max());
                g.lastUsed = frame;
                if (g.bandLevel < 0) return g.texture;
            }
        }
        const std::size_t expected = RgbaBytes(t);
        // Pixels let go after an earlier upload (this GL context never had them, or lost its copy).
        if (t.rgba.empty() && t.CanReadAgain() && expected > 0) {
            std::string error;
            if (!t.ReloadPixels(&error)) {
                if (reportedBadTextures.insert(t.resourceId.value()).second)
                    log::Error("Texture " + t.name + ": " + error + "; drawn white");
                return whiteTexture;
            }
        }
        if (t.width <= 0 || t.height <= 0 || t.rgba.size() != expected) {
            if (reportedBadTextures.insert(t.resourceId.value()).second)
                log::Error("Texture " + t.name + ": " + std::to_string(t.rgba.size()) + " bytes for " +
                           std::to_string(t.width) + "x" + std::to_string(t.height) +
                           " RGBA pixels; drawn white");
            return whiteTexture;
        }
        GpuTexture& g = textures[t.resourceId.value()];
        g.lastUsed = frame;
        PhaseTimer timer{report.textureUploadMs};
        report.textureBytes += t.rgba.size();
        // A new frame of the same picture (a movie) reuses the storage.
        const bool sameShape = g.texture && g.width == t.width && g.height == t.height &&
                               g.linearFilter == t.linearFilter && g.mipmaps == mipmaps;
        if (sameShape) {
            BindTexture(g.texture);
            ++report.textureUploads;
            g.owner = picture;
            g.owned = true;
            g.version = t.version;
        } else {
            MakeStorage(g, picture, mipmaps);
        }
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, t.width, t.height, GL_RGBA, GL_UNSIGNED_BYTE, t.rgba.data());
        if (mipmaps) UploadMipChain(t);
        Whole(g, t);
        return g.texture;
    }

    static std::size_t RgbaBytes(const Texture& t) {
        return std::size_t(std::max(t.width, 0)) * std::size_t(std::max(t.height, 0)) * 4;
    }

    // Bound storage for the picture's shape, with no pixels in it yet, and the copy noted as of this
    // picture. Every level's storage is made at once: given level by level, the driver lays the picture
    // out again (a second copy of it) once the chain is complete. Storage made so cannot change shape: a
    // picture of another size gets a texture of its own.
    void MakeStorage(GpuTexture& g, const std::shared_ptr<Texture>& picture, bool mipmaps) {
        const Texture& t = *picture;
        if (!g.texture) glGenTextures(1, &g.texture);
        BindTexture(g.texture);
        if (g.immutable) RenewTexture(g);
        g.immutable = mipmaps;
        if (mipmaps)
            glTexStorage2D(GL_TEXTURE_2D, MipLevelCount(t.width, t.height), GL_RGBA8, t.width, t.height);
        else
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width, t.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         nullptr);
        SetSampling(t.linearFilter, mipmaps);
        g.owner = picture;
        g.owned = true;
        g.version = t.version;
        g.width = t.width;
        g.height = t.height;
        g.linearFilter = t.linearFilter;
        g.mipmaps = mipmaps;
        ++report.textureUploads;
    }

    // The GPU has the whole picture now: its smaller copies were made only to be uploaded (a later upload
    // makes them again), and a picture read from a file needs no second copy in memory.
    static void Whole(GpuTexture& g, Texture& t) {
        g.bandLevel = -1;
        std::vector<std::vector<std::uint8_t>>().swap(t.mipLevels);
        if (!t.keepPixels) t.DropPixels();
    }

    // A new texture name for a copy whose storage cannot change shape, bound. The driver may hand out the
    // name just deleted, which it unbound: the bind is not skipped as already done.
    void RenewTexture(GpuTexture& g) {
        glDeleteTextures(1, &g.texture);
        state.texture = ~0u;
        glGenTextures(1, &g.texture);
        BindTexture(g.texture);
    }

    // Sends the next rows of a picture to the driver, level after level, about `budget` bytes (at least a
    // row); true once the picture is whole. Storage for every level is made with the first band.
    bool UploadBands(const std::shared_ptr<Texture>& picture, std::size_t budget) {
        Texture& t = *picture;
        const bool mipmaps = t.linearFilter && t.mipmaps;
        if (t.width <= 0 || t.height <= 0 || t.rgba.size() != RgbaBytes(t))
            return true;  // TextureFor reports it
        GpuTexture& g = textures[t.resourceId.value()];
        const bool same = g.version == t.version && g.linearFilter == t.linearFilter && g.mipmaps == mipmaps;
        if (g.texture && same && g.bandLevel < 0) return true;
        PhaseTimer timer{report.textureUploadMs};
        const int levels = mipmaps ? MipLevelCount(t.width, t.height) : 1;
        if (!g.texture || !same || g.bandLevel < 0) {
            MakeStorage(g, picture, mipmaps);
            if (mipmaps && t.mipLevels.size() != std::size_t(levels - 1)) t.MakeMipLevels();
            g.bandLevel = 0;
            g.bandRow = 0;
        }
        g.lastUsed = frame;
        BindTexture(g.texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        std::size_t sent = 0;
        while (g.bandLevel < levels && sent < budget) {
            const int level = g.bandLevel;
            const int w = std::max(1, t.width >> level), h = std::max(1, t.height >> level);
            const std::uint8_t* pixels =
                level == 0 ? t.rgba.data() : t.mipLevels[std::size_t(level - 1)].data();
            const std::size_t rowBytes = std::size_t(w) * 4;
            const int rows =
                int(std::clamp<std::size_t>((budget - sent) / rowBytes, 1, std::size_t(h - g.bandRow)));
            glTexSubImage2D(GL_TEXTURE_2D, level, 0, g.bandRow, w, rows, GL_RGBA, GL_UNSIGNED_BYTE,
                            pixels + std::size_t(g.bandRow) * rowBytes);
            sent += std::size_t(rows) * rowBytes;
            g.bandRow += rows;
            if (g.bandRow == h) ++g.bandLevel, g.bandRow = 0;
        }
        report.textureBytes += sent;
        if (g.bandLevel < levels) return false;
        Whole(g, t);
        return true;
    }

    // Levels 1 and smaller of the bound texture: those made when the picture was read, or else made now
    // from its pixels.
    void UploadMipChain(const Texture& t) {
        const std::uint8_t* level = t.rgba.data();
        int w = t.width, h = t.height;
        const int levels = MipLevelCount(w, h);
        const bool made = t.mipLevels.size() == std::size_t(levels - 1);
        for (int i = 1; i < levels; ++i) {
            std::vector<std::uint8_t>& out = mipScratch[std::size_t(i % 2)];
            const int lw = std::max(1, w / 2), lh = std::max(1, h / 2);
            const std::vector<std::uint8_t>* ready = made ? &t.mipLevels[std::size_t(i - 1)] : nullptr;
            if (!ready || ready->size() != std::size_t(lw) * std::size_t(lh) * 4) {
                HalveRgba(level, w, h, out);
                ready = &out;
            }
            const std::vector<std::uint8_t>& data = *ready;
            w = lw, h = lh;
            glTexSubImage2D(GL_TEXTURE_2D, i, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, data.data());
            level = data.data();
        }
    }

    // A picture not yet on the GPU joins those sent a band a frame (once).
    void SendAheadWhileHidden(const std::shared_ptr<Texture>& t) {
        if (!t || t->renderTarget || t->rgba.empty()) return;
        const auto found = textures.find(t->resourceId.value());
        if (found != textures.end() && found->second.texture && found->second.version == t->version &&
            found->second.bandLevel < 0)
            return;
        for (const std::weak_ptr<Texture>& queued : uploadsAhead)
            if (queued.lock() == t) return;
        uploadsAhead.push_back(t);
    }

    // The frame's share of the pictures loaded ahead, oldest first.
    void UploadSomeAhead() {
        for (auto& t : TakeUploadsAhead()) uploadsAhead.push_back(t);
        // The next scene's pictures were handed over in the frames before: it may have solids, and the
        // copy the smoothing pass needs for them is made now, in a light frame of the fade, rather than
        // in the one that first shows them (7 ms at 2048x1536 for the driver to lay out). Only once they
        // are all in, so it is not held beside a picture's two copies while that one is on its way.
        if (frameCopyWanted && uploadsAhead.empty()) {
            if (edgePass && !frameCopy) MakeFrameCopy();
            frameCopyUsed = frame;
            frameCopyWanted = false;
        }
        frameCopyWanted = !uploadsAhead.empty();
        const std::uint64_t before = report.textureBytes;
        while (!uploadsAhead.empty() && report.textureBytes - before < kUploadAheadBytesPerFrame) {
            std::shared_ptr<Texture> t = uploadsAhead.front().lock();
            // Gone, or uploaded since (drawn already), or whole now.
            if (!t || t->renderTarget || t->rgba.empty() ||
                UploadBands(t, kUploadAheadBytesPerFrame - (report.textureBytes - before)))
                uploadsAhead.pop_front();
        }
        SetUploadsAheadUnderWay(uploadsAhead.size());
    }

    // A texture a camera draws into, made (or remade at a new size) on first use.
    GpuTexture* Target(const Texture& t, const std::shared_ptr<Texture>& picture) {
        if (t.width <= 0 || t.height <= 0) {
            if (reportedBadTextures.insert(t.resourceId.value()).second)
                log::Error("Render target " + t.name + " has no size (" + std::to_string(t.width) + "x" +
                           std::to_string(t.height) + ")");
            return nullptr;
        }
        GpuTexture& g = textures[t.resourceId.value()];
        g.lastUsed = frame;
        g.owner = picture;
        g.owned = true;
        if (g.fbo && g.width == t.width && g.height == t.height && g.linearFilter == t.linearFilter)
            return &g;
        // May be reached in the middle of another camera's pass (a material showing this picture): leave
        // its frame buffer and scissor as they were.
        GLint previousFbo = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFbo);
        const bool scissor = glIsEnabled(GL_SCISSOR_TEST);
        struct Restore {
            GLint fbo;
            bool scissor;
            ~Restore() {
                glBindFramebuffer(GL_FRAMEBUFFER, GLuint(fbo));
                scissor ? glEnable(GL_SCISSOR_TEST) : glDisable(GL_SCISSOR_TEST);
            }
        } restore{previousFbo, scissor};
        Release(g);
        glGenTextures(1, &g.texture);
        BindTexture(g.texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width, t.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        SetSampling(t.linearFilter, false);
        glGenRenderbuffers(1, &g.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, g.depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, t.width, t.height);
        glGenFramebuffers(1, &g.fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, g.fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g.texture, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, g.depth);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            log::Error("Cannot draw into render target " + t.name);
            Release(g);
            textures.erase(t.resourceId.value());
            return nullptr;
        }
        // A fresh target reads as transparent black until its camera draws.
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        g.width = t.width;
        g.height = t.height;
        g.linearFilter = t.linearFilter;
        return &g;
    }

    // A copy let go of, and not taken for bound any more: the driver hands its name out again, to a new
    // picture whose binding must not be skipped as done already.
    void Forget(GpuTexture& g) {
        if (state.texture == g.texture) state.texture = ~0u;
        Release(g);
    }

    // The copies of pictures that are gone, at the start of a frame: a scene change lets go of the old
    // scene's pictures before its first frame uploads the new one's, so the two are never held together.
    void ReleaseGone() {
        for (auto it = textures.begin(); it != textures.end();) {
            if (it->second.owned && it->second.owner.expired()) {
                Forget(it->second);
                it = textures.erase(it);
            } else {
                ++it;
            }
        }
    }

    void Evict() {
        for (auto it = meshes.begin(); it != meshes.end();) {
            if (frame - it->second.lastUsed > kEvictAfterFrames) {
                Release(it->second);
                it = meshes.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = textures.begin(); it != textures.end();) {
            // A picture that is gone takes its copy with it at once; one still alive keeps its copy while
            // it has no pixels of its own to upload again from.
            const GpuTexture& g = it->second;
            std::shared_ptr<const Texture> owner = g.owner.lock();
            const bool gone = g.owned && !owner;
            const bool idle =
                frame - g.lastUsed > kEvictAfterFrames &&
                !(owner && !owner->renderTarget && owner->rgba.empty() && owner->CanReadAgain());
            if (gone || idle) {
                Forget(it->second);
                it = textures.erase(it);
            } else {
                ++it;
            }
        }
    }

    // --- warming up
    // A triangle drawn with every look, blending, depth test and kind of picture, into a buffer like the
    // frame and one like a camera's picture: whatever the driver builds on first use is built now.
    // Returns the number of combinations drawn.
    int WarmUp() {
        constexpr int kSide = 8;
        // Pictures sampled as the game samples them: the plain white one (nearest), sprite sheets and
        // fonts (smaller copies, sides powers of two or not), camera pictures and movie frames (linear).
        std::vector<GLuint> pictures{whiteTexture};
        auto makePicture = [&](int w, int h, bool mipmaps) {
            GLuint t = 0;
            glGenTextures(1, &t);
            BindTexture(t);
            std::vector<std::uint8_t> pixels(std::size_t(w) * std::size_t(h) * 4, 255);
            for (int level = 0, lw = w, lh = h; level < (mipmaps ? MipLevelCount(w, h) : 1); ++level) {
                glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, lw, lh, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                             pixels.data());
                lw = std::max(1, lw / 2), lh = std::max(1, lh / 2);
            }
            SetSampling(true, mipmaps);
            pictures.push_back(t);
        };
        makePicture(4, 4, true);
        makePicture(6, 3, true);
        const std::size_t mipmapped = pictures.size();  // pictures[1, mipmapped) have smaller copies
        makePicture(4, 4, false);
        makePicture(6, 3, false);

        struct Buffer {
            GLuint fbo = 0, color = 0, depth = 0, texture = 0;
        };
        // The frame the solids are drawn into (multisampled, or not), a camera's picture, and the frame
        // that 2D cameras lay their pictures over (without depth).
        std::array<Buffer, 3> buffers;
        for (std::size_t b = 0; b < buffers.size(); ++b) {
            Buffer& buf = buffers[b];
            const int n = b == 0 ? samples : 0;
            glGenFramebuffers(1, &buf.fbo);
            glBindFramebuffer(GL_FRAMEBUFFER, buf.fbo);
            if (b != 1) {
                glGenRenderbuffers(1, &buf.color);
                glBindRenderbuffer(GL_RENDERBUFFER, buf.color);
                glRenderbufferStorageMultisample(GL_RENDERBUFFER, n, GL_RGBA8, kSide, kSide);
                glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, buf.color);
            } else {
                glGenTextures(1, &buf.texture);
                BindTexture(buf.texture);
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSide, kSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
                SetSampling(true, false);
                glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, buf.texture, 0);
            }
            if (b == 2) continue;  // no depth
            glGenRenderbuffers(1, &buf.depth);
            glBindRenderbuffer(GL_RENDERBUFFER, buf.depth);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, n, GL_DEPTH24_STENCIL8, kSide, kSide);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                      buf.depth);
        }

        // One triangle over the whole buffer, in the layout every mesh has.
        std::array<Vertex, 3> corners{};
        const float at[3][2] = {{-1, -1}, {3, -1}, {-1, 3}};
        for (std::size_t i = 0; i < 3; ++i) {
            corners[i].position[0] = at[i][0], corners[i].position[1] = at[i][1];
            corners[i].normal[2] = -1;
            std::memset(corners[i].color, 255, 4);
            std::memset(corners[i].edge, 255, 4);
        }
        GpuMesh triangle;
        glGenVertexArrays(1, &triangle.vao);
        glGenBuffers(1, &triangle.vbo);
        BindVao(triangle.vao);
        glBindBuffer(GL_ARRAY_BUFFER, triangle.vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(sizeof corners), corners.data(), GL_STATIC_DRAW);
        SetVertexLayout();

        const Mat4 identity(1.0f);
        int drawn = 0;
        for (const Buffer& buf : buffers) {
            const bool overlay = &buf == &buffers[2];  // only see-through pictures are drawn there
            glBindFramebuffer(GL_FRAMEBUFFER, buf.fbo);
            if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) continue;
            glDisable(GL_SCISSOR_TEST);
            glViewport(0, 0, kSide, kSide);
            for (std::size_t look = 0; look < programs.size(); ++look) {
                const Program& p = programs[look];
                const bool plain = look >= kLooks && look != kAsIs;  // samples no picture
                UseProgram(p.id);
                glUniformMatrix4fv(p.projection, 1, GL_FALSE, glm::value_ptr(identity));
                glUniformMatrix4fv(p.modelView, 1, GL_FALSE, glm::value_ptr(identity));
                if (overlay && look != kAsIs && look % kLooks == std::size_t(ShaderKind::Lit)) continue;
                for (bool blended : {false, true})
                    for (bool depthTest : {true, false})
                        for (std::size_t i = 0; i < pictures.size(); ++i)
                            for (GLuint sampler : {GLuint(0), fullSizeSampler}) {
                                const GLuint picture = pictures[i];
                                // Over the frame's colour alone depth plays no part; opaque middles of
                                // sprites are laid there unblended.
                                if ((plain && picture != whiteTexture) || (overlay && !blended && depthTest))
                                    continue;
                                // Pictures with smaller copies are also drawn from their full size alone.
                                if (sampler && (i == 0 || i >= mipmapped)) continue;
                                BindTexture(picture);
                                BindSampler(sampler);
                                SetBlend(blended);
                                SetDepthTest(depthTest);
                                SetDepthWrite(!blended);
                                glDrawArrays(GL_TRIANGLES, 0, 3);
                                ++drawn;
                            }
            }
            // The smoothing pass, over a frame like this one, reading a copy of it.
            if (&buf == &buffers[0] && edgePass) {
                UseProgram(smoothing.id);
                glUniformMatrix4fv(smoothing.projection, 1, GL_FALSE, glm::value_ptr(identity));
                glUniformMatrix4fv(smoothing.modelView, 1, GL_FALSE, glm::value_ptr(identity));
                BindTexture(pictures[3]);
                SetBlend(false);
                SetDepthTest(true);
                SetDepthWrite(false);
                glLineWidth(edgeLineWidth);
                glEnable(GL_STENCIL_TEST);
                glStencilFunc(GL_GEQUAL, 1, 0xff);
                glDrawArrays(GL_LINES, 0, 2);
                glDisable(GL_STENCIL_TEST);
                glLineWidth(1);
                ++drawn;
            }
        }

        Release(triangle);
        state.vao = ~0u;
        for (Buffer& buf : buffers) {
            glDeleteFramebuffers(1, &buf.fbo);
            if (buf.color) glDeleteRenderbuffers(1, &buf.color);
            if (buf.texture) glDeleteTextures(1, &buf.texture);
            if (buf.depth) glDeleteRenderbuffers(1, &buf.depth);
        }
        for (std::size_t i = 1; i < pictures.size(); ++i) glDeleteTextures(1, &pictures[i]);
        state.texture = ~0u;
        BindSampler(0);
        glBindFramebuffer(GL_FRAMEBUFFER, drawFbo);
        return drawn;
    }

    // --- state
    void BindVao(GLuint vao) {
        if (state.vao != vao) glBindVertexArray(state.vao = vao);
    }
    void BindSampler(GLuint sampler) {
        if (state.sampler != sampler) glBindSampler(0, state.sampler = sampler);
    }
    void BindTexture(GLuint tex) {
        if (state.texture != tex) {
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, state.texture = tex);
        }
    }
    static void Toggle(int& current, bool on, GLenum cap) {
        if (current == int(on)) return;
        current = int(on);
        on ? glEnable(cap) : glDisable(cap);
    }
    void SetBlend(bool on) { Toggle(state.blend, on, GL_BLEND); }
    void SetDepthTest(bool on) { Toggle(state.depthTest, on, GL_DEPTH_TEST); }
    void SetCull(bool on) { Toggle(state.cull, on, GL_CULL_FACE); }
    void SetDepthWrite(bool on) {
        if (state.depthWrite != int(on)) glDepthMask((state.depthWrite = int(on)) ? GL_TRUE : GL_FALSE);
    }
    void SetFrontFaceCw(bool cw) {
        if (state.frontFaceCw != int(cw)) glFrontFace((state.frontFaceCw = int(cw)) ? GL_CW : GL_CCW);
    }
    void UseProgram(GLuint p) {
        if (state.program != p) glUseProgram(state.program = p);
    }

    // --- drawing
    // What one camera draws this frame, sorted, and a signature of all of it.
    struct CameraPass {
        Camera* cam = nullptr;
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        Mat4 view{1.0f}, projection{1.0f};
        std::vector<DrawItem> opaque, transparent;
        // An opaque flat colour that fills the whole view behind everything else the camera draws (the
        // table): the viewport is cleared to it instead of drawing it, which costs the software driver next
        // to nothing where drawing it costs as much as any other picture filling the screen.
        bool hasBackdrop = false;
        Color backdrop;
        std::uint64_t signature = 0;
        bool empty() const { return x1 <= x0 || y1 <= y0; }
    };

    // Whether `item` (opaque, of one colour) fills the pass's whole view and nothing else in it lies
    // behind it: then clearing to its colour gives the same picture as drawing it.
    // Whether the flat four-sided shape `corners` (in order round it), placed by `model`, is seen by every
    // corner of the pass's view between its near and far planes: then, being convex, it fills the view.
    // Its plane's unit normal in the world goes to `normal`, one of its corners to `onPlane`.
    static bool QuadFillsView(const CameraPass& pass, const Mat4& model, const std::array<Vec3, 4>& corners,
                              Vec3& normal, Vec3& onPlane) {
        std::array<Vec3, 4> q;
        for (std::size_t i = 0; i < 4; ++i) q[i] = Vec3(model * Vec4(corners[i], 1));
        normal = glm::cross(q[1] - q[0], q[2] - q[1]);
        onPlane = q[0];
        const float size = glm::length(normal);
        if (!(size > 0) || !std::isfinite(size)) return false;
        normal /= size;
        const Mat4 toWorld = glm::inverse(pass.projection * pass.view);
        for (Vec2 c : {Vec2(-1, -1), Vec2(1, -1), Vec2(1, 1), Vec2(-1, 1)}) {
            const Vec4 nearH = toWorld * Vec4(c, -1, 1), farH = toWorld * Vec4(c, 1, 1);
            if (nearH.w == 0 || farH.w == 0) return false;
            const Vec3 from = Vec3(nearH) / nearH.w, to = Vec3(farH) / farH.w;
            const float a = glm::dot(from - q[0], normal), b = glm::dot(to - q[0], normal);
            if (!(a * b < 0)) return false;  // the plane is not between them
            const Vec3 hit = from + (to - from) * (a / (a - b));
            for (std::size_t i = 0; i < 4; ++i)
                if (glm::dot(glm::cross(q[(i + 1) % 4] - q[i], hit - q[i]), normal) < 0) return false;
        }
        return true;
    }

    static bool IsBackdrop(const CameraPass& pass, const DrawItem& item) {
        const Material& m = *item.material;
        if (m.shader != ShaderKind::Unlit || m.texture || item.mesh->hasColors || !m.depthTest ||
            !item.mesh->quad || item.mesh->submeshes.size() != 1)
            return false;
        Vec3 normal, onPlane;
        if (!QuadFillsView(pass, *item.model, item.mesh->quadCorners, normal, onPlane)) return false;
        // The eye's side of it: everything else must lie there, or under it by less than half a pixel
        // (a card lying on the table a hair too low), so that nothing it would hide shows. Anything
        // ignoring depth could be drawn over by it, so it must stay a drawing too.
        const Vec3 eye = Vec3(glm::inverse(pass.view)[3]);
        const float eyeSide = glm::dot(eye - onPlane, normal) > 0 ? 1.0f : -1.0f;
        const Mat4 toClip = pass.projection * pass.view;
        const float pixelsHigh = float(pass.y1 - pass.y0) * std::abs(pass.projection[1][1]);
        for (const auto* items : {&pass.opaque, &pass.transparent})
            for (const DrawItem& other : *items) {
                if (&other == &item) continue;
                if (!other.material->depthTest) return false;
                const Vec3 lo = other.mesh->lo, hi = other.mesh->hi;
                for (int k = 0; k < 8; ++k) {
                    const Vec3 corner(k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z);
                    const Vec3 p = Vec3(*other.model * Vec4(corner, 1));
                    const float halfPixel = std::abs((toClip * Vec4(p, 1)).w) / pixelsHigh;  // in units there
                    if (glm::dot(p - onPlane, normal) * eyeSide < -halfPixel) return false;
                }
            }
        return true;
    }

    // Whether the pass, over the whole frame, lays a picture of its own over all of it, the same whatever
    // was there (the fader's black box between two scenes): then the screen cameras before it need not
    // draw. It does when it clears the frame to a colour, or draws a flat four-sided shape over all of
    // it that is opaque in every pixel (a flat colour, or a picture's wholly opaque part, both at full
    // strength without vertex colours) and nothing before it in its pass can hide part
    // of it: it ignores depth, or its camera clears depth and draws nothing before it that writes depth.
    // `coverAt` is then set to the place of the covering drawing among the pass's see-through ones (or
    // kNoCover when it is cleared to, or lies among the opaque ones).
    static constexpr std::size_t kNoCover = std::size_t(-1);
    static bool CoversFrame(const CameraPass& pass, int w, int h, std::size_t* coverAt = nullptr) {
        if (coverAt) *coverAt = kNoCover;
        if (pass.empty() || pass.x0 != 0 || pass.y0 != 0 || pass.x1 != w || pass.y1 != h ||
            pass.cam->clearFlags == CameraClear::Nothing)
            return false;
        if (pass.cam->clearFlags == CameraClear::SolidColor || pass.hasBackdrop)
            return true;  // cleared to it
        auto covers = [&](const DrawItem& item, bool nothingDepthBefore) {
            const Material& m = *item.material;
            const auto s = std::size_t(item.submesh);
            if (m.shader == ShaderKind::Lit || !(m.color.a >= 1) || item.mesh->hasColors) return false;
            if (m.texture && (m.texture->renderTarget || !(m.opaquePicture || item.mesh->opaqueTexels[s])))
                return false;
            if (m.depthTest && !nothingDepthBefore) return false;
            const GpuMesh::SubmeshQuad& q = item.mesh->submeshQuads[s];
            Vec3 normal, onPlane;
            return q.quad && QuadFillsView(pass, *item.model, q.corners, normal, onPlane);
        };
        for (std::size_t i = 0; i < pass.opaque.size(); ++i)
            if (covers(pass.opaque[i], i == 0)) return true;
        for (std::size_t i = 0; i < pass.transparent.size(); ++i)
            if (covers(pass.transparent[i], pass.opaque.empty())) {
                if (coverAt) *coverAt = i;
                return true;
            }
        return false;
    }

    CameraPass Collect(Camera& cam, const std::vector<VisibleRenderer>& visible, Vec2 targetSize) {
        CameraPass pass;
        pass.cam = &cam;
        Vec4 r = cam.pixelRect();
        pass.x0 = std::clamp(int(std::lround(r.x)), 0, int(targetSize.x));
        pass.y0 = std::clamp(int(std::lround(r.y)), 0, int(targetSize.y));
        pass.x1 = std::clamp(int(std::lround(r.x + r.z)), 0, int(targetSize.x));
        pass.y1 = std::clamp(int(std::lround(r.y + r.w)), 0, int(targetSize.y));
        if (pass.empty()) return pass;
        pass.view = cam.viewMatrix();
        pass.projection = cam.projectionMatrix();
        const Frustum frustum(pass.projection * pass.view);
        Signature sig;
        sig.Add(pass.view);
        sig.Add(pass.projection);
        sig.Add(std::array<int, 4>{pass.x0, pass.y0, pass.x1, pass.y1});
        sig.Add(cam.clearFlags);
        sig.Add(cam.backgroundColor);
        std::uint32_t sequence = 0;
        for (const VisibleRenderer& v : visible) {
            if (!(cam.cullingMask & v.layerBit)) continue;
            const auto& materials = v.renderer->materials;
            if (materials.empty()) continue;
            if (!frustum.MaySee(v.sphereCentre, v.sphereRadius)) continue;
            const float depth = (pass.view * v.model * Vec4(v.mesh->centre, 1)).z;
            sig.Add(v.renderer);
            sig.Add(v.mesh->id);
            sig.Add(v.mesh->version);
            sig.Add(v.model);
            sig.Add(v.renderer->sortingOrder);
            for (int s = 0; s < int(v.mesh->submeshes.size()); ++s) {
                if (v.mesh->submeshes[std::size_t(s)].count == 0) continue;
                // Fewer materials than submeshes: the last one covers the rest.
                const Material* m = materials[std::min(std::size_t(s), materials.size() - 1)].get();
                // Blended at no opacity, it leaves every pixel as it was (and has no outline to smooth).
                if (!m || (IsTransparent(*m) && !(m->color.a > 0))) continue;
                sig.Add(m);
                sig.Add(m->shader);
                sig.Add(m->color);
                sig.Add(std::array<bool, 3>{m->transparent, m->doubleSided, m->depthTest});
                sig.Add(std::array<float, 3>{m->rim, m->edge, m->lighten});
                if (const Texture* t = m->texture.get()) {
                    sig.Add(t->resourceId.value());
                    sig.Add(t->version);
                }
                DrawItem item{v.mesh,     s,         m, &v.model, depth, v.renderer->sortingOrder,
                              sequence++, v.mirrored};
                (IsTransparent(*m) ? pass.transparent : pass.opaque).push_back(item);
            }
        }
        pass.signature = sig.h;
        // Opaque front to back (less overdraw); see-through things after them, by sorting order and then
        // back to front, so nearer glass covers farther glass.
        std::sort(pass.opaque.begin(), pass.opaque.end(), [](const DrawItem& a, const DrawItem& b) {
            return a.depth != b.depth ? a.depth < b.depth : a.sequence < b.sequence;
        });
        std::sort(pass.transparent.begin(), pass.transparent.end(), [](const DrawItem& a, const DrawItem& b) {
            if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
            if (a.depth != b.depth) return a.depth > b.depth;
            return a.sequence < b.sequence;
        });
        if (cam.clearFlags != CameraClear::Nothing)
            for (auto it = pass.opaque.begin(); it != pass.opaque.end(); ++it)
                if (IsBackdrop(pass, *it)) {
                    pass.hasBackdrop = true;
                    pass.backdrop = it->material->color;
                    pass.opaque.erase(it);
                    break;
                }
        return pass;
    }

    // Whether a screen camera's drawing needs the multisampled buffer: solids (their edges are smoothed by
    // the samples), anything opaque (it writes depth), or a camera that keeps the depth before it.
    static bool NeedsSamples(const CameraPass& pass) {
        if (pass.empty()) return false;
        if (pass.cam->clearFlags == CameraClear::Nothing || !pass.opaque.empty()) return true;
        for (const DrawItem& item : pass.transparent)
            if (item.material->shader == ShaderKind::Lit) return true;
        return false;
    }

    // Whether a screen camera draws solids or other opaque shapes, whose edges the smoothing pass is for
    // (see-through pictures carry soft edges of their own).
    static bool DrawsSolids(const CameraPass& pass) {
        if (pass.empty()) return false;
        if (!pass.opaque.empty()) return true;
        for (const DrawItem& item : pass.transparent)
            if (item.material->shader == ShaderKind::Lit) return true;
        return false;
    }

    // `edgeCamera`: the smoothing pass will draw over the outlines of what this camera draws, and this is
    // its number (from 1; 0: no smoothing).
    // `inFrame`: a screen camera drawing into the frame before the smoothing pass (see `untouched`).
    void DrawPass(const CameraPass& pass, GLuint fbo, GLuint targetTexture, int edgeCamera = 0,
                  bool inFrame = false) {
        if (pass.empty()) return;
        const Camera& cam = *pass.cam;
        const int x0 = pass.x0, y0 = pass.y0, x1 = pass.x1, y1 = pass.y1;
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        passFbo = fbo;
        glViewport(x0, y0, x1 - x0, y1 - y0);
        glEnable(GL_SCISSOR_TEST);
        glScissor(x0, y0, x1 - x0, y1 - y0);
        if (cam.clearFlags != CameraClear::Nothing) {
            GLbitfield bits = GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
            const bool colour = cam.clearFlags == CameraClear::SolidColor || pass.hasBackdrop;
            const Color c = pass.hasBackdrop ? pass.backdrop : cam.backgroundColor;
            if (colour) {
                glClearColor(c.r, c.g, c.b, c.a);
                bits |= GL_COLOR_BUFFER_BIT;
            }
            const bool whole = x0 == 0 && y0 == 0 && x1 == width && y1 == height;
            // Its part of the frame holds its colour and the farthest depth already. Its stencil is left
            // as it is: no outline drawn before it could reach its pixels, as none has been drawn yet.
            const bool already = inFrame && untouched && !whole && edgeDraws.empty() &&
                                 (!colour || (c.r == untouchedColor.r && c.g == untouchedColor.g &&
                                              c.b == untouchedColor.b && c.a == untouchedColor.a));
            if (!already) {
                SetDepthWrite(true);
                glClearStencil(edgeCamera);
                glClear(bits);
                glClearStencil(0);
            }
            if (inFrame && whole && colour) untouched = true, untouchedColor = c;
        }
        if (inFrame && !(pass.opaque.empty() && pass.transparent.empty())) untouched = false;

        // Fold lines keep their look across screens: 2.75 pixels each side at 720 rows (a line a child
        // sees round a light net on the light table), never thinner than 2 (a small picture such as the
        // building's card): at one sample a pixel a thinner line breaks into dots along a slanted edge.
        const float edgeWidth = std::max(2.0f, float(y1 - y0) / 720.0f * 2.75f);
        for (Program& p : programs) {
            UseProgram(p.id);
            glUniformMatrix4fv(p.projection, 1, GL_FALSE, glm::value_ptr(pass.projection));
            if (p.lightDirection >= 0) {
                glUniform3fv(p.lightDirection, 1, glm::value_ptr(kLightDirection));
                glUniform1f(p.ambient, kAmbient);
                glUniform1f(p.key, kKey);
                glUniform1f(p.edgeWidth, edgeWidth);
                glUniform1i(p.orthographic, cam.orthographic ? 1 : 0);
            }
        }
        for (const DrawItem& item : pass.opaque) Draw(item, pass, false, targetTexture);
        for (const DrawItem& item : pass.transparent)
            Draw(item, pass, !item.material->opaquePicture, targetTexture);
        if (edgeCamera == 0) return;
        std::set<std::pair<const GpuMesh*, const Mat4*>> marked;  // each renderer's outlines once
        for (const auto* items : {&pass.opaque, &pass.transparent})
            for (const DrawItem& item : *items) {
                if (items == &pass.transparent && item.material->shader != ShaderKind::Lit) continue;
                if (item.mesh->lines.count == 0 || !marked.insert({item.mesh, item.model}).second) continue;
                edgeDraws.push_back({item.mesh->vao, item.mesh->lines, pass.view * *item.model,
                                     pass.projection, x0, y0, x1, y1, edgeCamera, item.mesh->lo,
                                     item.mesh->hi});
            }
    }

    // Whether screen camera `i` (of the first `solids`, drawn before the smoothing pass) may keep its view:
    // it draws solids and clears its whole view's colour, so its pixels are its own; every camera after
    // it that is drawn before the pass and covers some of its view clears its own view's colour too (it
    // and its outlines go over the kept pixels as they went over the drawn ones); and none after it keeps
    // the depth before it where they meet.
    bool MayKeep(const std::vector<CameraPass>& screen, std::size_t i, std::size_t solids) const {
        const CameraPass& pass = screen[i];
        if (samples > 0 || !DrawsSolids(pass) || i + 1 >= 255) return false;
        auto clearsColour = [](const CameraPass& p) {
            return p.cam->clearFlags == CameraClear::SolidColor || p.hasBackdrop;
        };
        if (!clearsColour(pass)) return false;
        for (std::size_t j = i + 1; j < screen.size(); ++j) {
            const CameraPass& other = screen[j];
            if (!Meet(pass, other)) continue;
            if (j < solids && !clearsColour(other)) return false;
            if (other.cam->clearFlags == CameraClear::Nothing) return false;
        }
        return true;
    }

    static bool Meet(const CameraPass& a, const CameraPass& b) {
        return !a.empty() && !b.empty() && a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
    }

    // What a kept view shows must be what camera `i` would draw now: its pass, in a frame of this size,
    // with the views of the cameras drawn over it before the pass where they are now (the kept pixels
    // hold theirs where they meet; moved away, they would leave them behind).
    std::uint64_t KeptSignature(const std::vector<CameraPass>& screen, std::size_t i, std::size_t solids,
                                std::uint64_t picturesRedrawn) const {
        Signature sig;
        sig.Add(screen[i].signature);
        sig.Add(picturesRedrawn);
        sig.Add(std::array<int, 3>{width, height, int(edgePass)});
        for (std::size_t j = i + 1; j < solids; ++j)
            if (Meet(screen[i], screen[j]))
                sig.Add(std::array<int, 5>{int(j), screen[j].x0, screen[j].y0, screen[j].x1, screen[j].y1});
        return sig.h | 1;  // never 0, which stands for nothing kept
    }

    // The kept pixels into the view of camera `i`. Where a camera drawn before it meets it, its pixels are
    // then made its own for the smoothing pass's stencil, as a clear would have made them (the outlines of
    // the camera before stop at them); nothing after it reads the depth it would have left (MayKeep).
    void CopyBack(const std::vector<CameraPass>& screen, std::size_t i, const KeptView& k, int edgeCamera) {
        const CameraPass& pass = screen[i];
        untouched = false;
        glDisable(GL_SCISSOR_TEST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, k.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFbo);
        glBlitFramebuffer(0, 0, k.w, k.h, pass.x0, pass.y0, pass.x1, pass.y1, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, drawFbo);
        bool outlinesBefore = false;
        for (std::size_t j = 0; j < i; ++j)
            outlinesBefore = outlinesBefore || (Meet(pass, screen[j]) && DrawsSolids(screen[j]));
        if (outlinesBefore && edgeCamera > 0) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(pass.x0, pass.y0, pass.x1 - pass.x0, pass.y1 - pass.y0);
            glClearStencil(edgeCamera);
            glClear(GL_STENCIL_BUFFER_BIT);
            glClearStencil(0);
        }
        ++report.viewsCopiedBack;
    }

    // Keeps the camera's view as it is in the finished frame (its outlines smoothed).
    void Keep(const CameraPass& pass, KeptView& k, std::uint64_t signature) {
        const int w = pass.x1 - pass.x0, h = pass.y1 - pass.y0;
        if (!k.fbo || k.w != w || k.h != h) {
            Release(k);
            glGenRenderbuffers(1, &k.color);
            glBindRenderbuffer(GL_RENDERBUFFER, k.color);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
            glGenFramebuffers(1, &k.fbo);
            glBindFramebuffer(GL_FRAMEBUFFER, k.fbo);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, k.color);
            if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
                Release(k);
                return;
            }
            k.w = w;
            k.h = h;
        }
        glDisable(GL_SCISSOR_TEST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, frameFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, k.fbo);
        glBlitFramebuffer(pass.x0, pass.y0, pass.x1, pass.y1, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        k.shown = signature;
    }

    // Everything the finished frame depends on: every screen camera's pass, in order, the pictures drawn
    // again this frame, the frame's size and how its edges are smoothed.
    std::uint64_t FrameSignature(const std::vector<CameraPass>& screen, std::uint64_t picturesRedrawn) const {
        Signature sig;
        sig.Add(std::array<int, 4>{width, height, int(edgePass), samples});
        sig.Add(picturesRedrawn);
        for (const CameraPass& pass : screen) sig.Add(pass.signature);
        return sig.h | 1;
    }

    void CopyBackFrame(KeptFrame& still) {
        glDisable(GL_SCISSOR_TEST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, still.view.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, frameFbo);
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, frameFbo);
        edgeDraws.clear();
        hasFrame = true;
        resolved = true;
        still.lastStill = frame;
        report.frameCopiedBack = true;
    }

    void KeepFrame(KeptFrame& still, std::uint64_t signature) {
        CameraPass whole;
        whole.x1 = width;
        whole.y1 = height;
        Keep(whole, still.view, signature);
        still.shown = still.view.shown;
        still.lastStill = frame;
    }

    // An opaque picture on the flat quad, facing the camera upright and landing on the frame pixel for
    // pixel, copied into the frame (within the camera's scissor) instead of drawn; false when it does not
    // land so, when it is depth tested (a copy would go over what is nearer), or the frame is
    // multisampled (a copy cannot fill samples).
    bool CopyPicture(const DrawItem& item, const CameraPass& pass, GLuint tex) {
        const Material& m = *item.material;
        if (!m.opaquePicture || m.depthTest || !item.mesh->unitQuad || !m.texture ||
            m.texture->renderTarget || tex == whiteTexture || (passFbo == drawFbo && samples > 0))
            return false;
        const Mat4 toClip = pass.projection * pass.view * *item.model;
        auto onFrame = [&](float x, float y, Vec2& out) {
            const Vec4 c = toClip * Vec4(x, y, 0, 1);
            if (c.w <= 1e-6f) return false;
            out = {float(pass.x0) + (c.x / c.w * 0.5f + 0.5f) * float(pass.x1 - pass.x0),
                   float(pass.y0) + (c.y / c.w * 0.5f + 0.5f) * float(pass.y1 - pass.y0)};
            return true;
        };
        Vec2 lo, hi, loHi, hiLo;  // the corners at uv (0,0), (1,1), (0,1), (1,0)
        if (!onFrame(-0.5f, -0.5f, lo) || !onFrame(0.5f, 0.5f, hi) || !onFrame(-0.5f, 0.5f, loHi) ||
            !onFrame(0.5f, -0.5f, hiLo))
            return false;
        constexpr float kPixel = 0.01f;  // how near pixel for pixel is
        const float w = float(m.texture->width), h = float(m.texture->height);
        const bool upright = std::abs(loHi.x - lo.x) < kPixel && std::abs(hiLo.y - lo.y) < kPixel &&
                             std::abs(hiLo.x - hi.x) < kPixel && std::abs(loHi.y - hi.y) < kPixel;
        if (!upright || std::abs(hi.x - lo.x - w) > kPixel || std::abs(hi.y - lo.y - h) > kPixel)
            return false;
        // On whole pixels, as the drawn quad's pixel centres would sample the picture's.
        const float fx = lo.x - std::round(lo.x), fy = lo.y - std::round(lo.y);
        if (std::abs(fx) > kPixel || std::abs(fy) > kPixel) return false;
        const GLint x = GLint(std::lround(lo.x)), y = GLint(std::lround(lo.y));
        if (!copyFbo) glGenFramebuffers(1, &copyFbo);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, copyFbo);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
        glBlitFramebuffer(0, 0, m.texture->width, m.texture->height, x, y, x + m.texture->width,
                          y + m.texture->height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, passFbo);
        return true;
    }

    // At most how many texels of the picture one pixel of this drawing spans, for a flat mesh seen by an
    // orthographic camera (sprites, text); infinity for anything else (its smaller copies stay in use).
    static float TexelsPerPixel(const DrawItem& item, const CameraPass& pass, const Texture& t) {
        constexpr float kUnknown = std::numeric_limits<float>::infinity();
        if (!pass.cam->orthographic || !item.mesh->flat) return kUnknown;
        const Mat4 toClip = pass.projection * pass.view * *item.model;
        const Vec2 half(float(pass.x1 - pass.x0) * 0.5f, float(pass.y1 - pass.y0) * 0.5f);
        // Pixels a unit of the mesh's x and y spans; the shorter one is where the picture shrinks most.
        const float pixels =
            std::min(glm::length(Vec2(toClip[0]) * half), glm::length(Vec2(toClip[1]) * half));
        if (!(pixels > 0)) return kUnknown;
        const Vec2 rate = item.mesh->uvRate[std::size_t(item.submesh)];
        return std::max(rate.x * float(t.width), rate.y * float(t.height)) / pixels;
    }

    void Draw(const DrawItem& item, const CameraPass& pass, bool blended, GLuint targetTexture) {
        const Material& m = *item.material;
        const Mat4& view = pass.view;
        GLuint tex = m.texture ? TextureFor(m.texture) : whiteTexture;
        if (tex == targetTexture && tex != whiteTexture) return;  // a camera cannot read what it is drawing
        const double start = NowMs();
        if (CopyPicture(item, pass, tex)) {
            report.drawMs += NowMs() - start;
            ++report.drawCalls;
            return;
        }
        // A picture's wholly opaque part tinted black is black whatever its texels: drawn as the colour
        // alone, it costs the software driver no sampling (the fader's box, over the whole screen).
        const bool blackOverOpaque = m.shader != ShaderKind::Lit && m.color.r == 0 && m.color.g == 0 &&
                                     m.color.b == 0 && item.mesh->opaqueTexels[std::size_t(item.submesh)];
        const bool plain = (!m.texture || blackOverOpaque) && !item.mesh->hasColors;
        const bool asIs = !plain && m.texture && m.shader != ShaderKind::Lit && !item.mesh->hasColors &&
                          m.color == Color::White();
        const Program& p = programs[asIs ? kAsIs : std::size_t(m.shader) + (plain ? kLooks : 0)];
        UseProgram(p.id);
        BindTexture(tex);
        const Texture* picture = m.texture.get();
        const bool fullSize = picture && !picture->renderTarget && picture->linearFilter &&
                              picture->mipmaps && TexelsPerPixel(item, pass, *picture) <= kFullSizeUpTo;
        BindSampler(fullSize ? fullSizeSampler : 0);
        // Opaque texels under an opaque colour blend to themselves: laid as they are, in their place in
        // the order, for less work (the depth is left as for any see-through thing).
        const bool opaqueHere = picture && !item.mesh->hasColors && m.color.a >= 1 &&
                                m.shader != ShaderKind::Lit &&
                                item.mesh->opaqueTexels[std::size_t(item.submesh)];
        SetBlend(blended && !opaqueHere);
        SetDepthTest(m.depthTest);
        SetDepthWrite(!blended);
        SetCull(!m.doubleSided && m.shader != ShaderKind::Sprite);
        // Front faces turn clockwise on the screen; a mirrored object turns them the other way.
        SetFrontFaceCw(!item.mirrored);

        const Mat4 modelView = view * *item.model;
        const glm::mat3 normalMatrix = glm::inverseTranspose(glm::mat3(modelView));
        glUniformMatrix4fv(p.modelView, 1, GL_FALSE, glm::value_ptr(modelView));
        if (p.normalMatrix >= 0)
            glUniformMatrix3fv(p.normalMatrix, 1, GL_FALSE, glm::value_ptr(normalMatrix));
        glUniform4f(p.color, m.color.r, m.color.g, m.color.b, m.color.a);
        if (p.rim >= 0) {
            glUniform1f(p.rim, m.rim);
            glUniform1f(p.edge, m.edge);
        }
        if (p.lighten >= 0) glUniform1f(p.lighten, m.lighten);
        BindVao(item.mesh->vao);
        const GpuMesh::Range& range = item.mesh->submeshes[std::size_t(item.submesh)];
        glDrawArrays(GL_TRIANGLES, range.first, range.count);
        const double took = NowMs() - start;
        report.drawMs += took;
        ++report.drawCalls;
        if (took > 1.0) ++report.slowDraws, report.slowDrawMs += took;
    }

    // Draws the pictures whose content changed (or whose time came), then forgets the groups. Screen
    // cameras come after every picture camera, so the groups are all known by the first of them.
    // Returns a signature of the pictures drawn again (0 when none was): what shows them this frame shows
    // something new, though its own pass was gathered with their old versions.
    template <class Groups>
    std::uint64_t DrawTargets(Groups& groups, double now) {
        Signature redrawn;
        bool any = false;
        for (auto& group : groups) {
            GpuTexture& g = *group.gpu;
            Texture& t = *group.texture;
            Signature sig;
            for (const CameraPass& p : group.passes) sig.Add(p.signature);
            const Camera& lead = *group.passes.front().cam;
            bool draw = !g.drawn || sig.h != g.signature || !reuse;
            if (lead.targetRedraw == TargetRedraw::EveryFrame) draw = true;
            if (lead.targetRedraw == TargetRedraw::AtInterval && g.drawn &&
                now - g.drawnAt < lead.targetRedrawInterval)
                draw = false;
            if (draw) {
                for (const CameraPass& p : group.passes) DrawPass(p, g.fbo, g.texture);
                g.drawn = true;
                g.signature = sig.h;
                g.drawnAt = now;
                ++t.version;  // what shows this picture draws again too
                redrawn.Add(t.resourceId.value());
                redrawn.Add(t.version);
                any = true;
            }
            if (t.wantReadback && (draw || t.readbackVersion != t.version))
                StartReadback(t, g, group.texture);
        }
        groups.clear();
        return any ? redrawn.h : 0;
    }

    // Reads a picture into its pixel buffer; the copy out waits until the frame is done.
    void StartReadback(const Texture& t, GpuTexture& g, const std::shared_ptr<Texture>& owner) {
        const GLsizeiptr bytes = GLsizeiptr(t.width) * t.height * 4;
        if (!g.pbo) {
            glGenBuffers(1, &g.pbo);
            glBindBuffer(GL_PIXEL_PACK_BUFFER, g.pbo);
            glBufferData(GL_PIXEL_PACK_BUFFER, bytes, nullptr, GL_STREAM_READ);
        } else {
            glBindBuffer(GL_PIXEL_PACK_BUFFER, g.pbo);
        }
        glDisable(GL_SCISSOR_TEST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, g.fbo);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, t.width, t.height, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        g.readPending = true;
        g.readFrame = frame;
        g.readVersion = t.version;
        g.readInto = owner;
    }

    // Copies out the pixels read in frames up to `upTo` (all of them: every pending read).
    void FinishReadbacks(std::uint64_t upTo) {
        for (auto& [id, g] : textures) {
            if (!g.readPending || g.readFrame > upTo) continue;
            g.readPending = false;
            std::shared_ptr<Texture> t = g.readInto.lock();
            if (!t || t->width != g.width || t->height != g.height) continue;
            const std::size_t bytes = std::size_t(g.width) * std::size_t(g.height) * 4;
            glBindBuffer(GL_PIXEL_PACK_BUFFER, g.pbo);
            if (void* data = glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, GLsizeiptr(bytes), GL_MAP_READ_BIT)) {
                t->readback.resize(bytes);
                std::memcpy(t->readback.data(), data, bytes);
                t->readbackVersion = g.readVersion;
                glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
            }
            glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        }
    }

    void RenderWorld(World& world, int w, int h) {
        ++frame;
        report = {};
        if (w <= 0 || h <= 0 || !EnsureFrame(w, h)) return;
        ReleaseGone();
        UploadSomeAhead();
        // A scene loaded in this frame's logic stands as its file lays it out until its components start
        // in the next: the frame before is shown again instead (the fade's black, the splash), once.
        if (world.loadedSceneInFrame() && hasFrame && !shownAgain) {
            shownAgain = report.shownAgain = true;
            return;
        }
        shownAgain = false;
        const double gatherStart = NowMs();

        // Every renderer that can be seen, with its uploaded mesh and pose, once for all cameras.
        std::vector<VisibleRenderer> visible;
        for (Renderer* r : world.FindObjectsOfType<Renderer>()) {
            if (!r->enabled()) continue;
            const Mesh* mesh = r->mesh();
            if (!mesh || mesh->submeshes.empty()) continue;
            const GpuMesh* g = Upload(*mesh);
            const Mat4& model = r->transform().worldMatrix();
            const float scale = std::max(
                {glm::length(Vec3(model[0])), glm::length(Vec3(model[1])), glm::length(Vec3(model[2]))});
            visible.push_back({r, g, model, LayerBit(r->gameObject().layer()),
                               glm::determinant(Mat4(model)) < 0, Vec3(model * Vec4(g->centre, 1)),
                               g->radius * scale});
        }

        report.gatherMs += NowMs() - gatherStart - report.meshUploadMs;

        std::vector<Camera*> cameras = Camera::allCameras(world);
        // Pictures first, so a screen camera showing one sees this frame's.
        std::stable_partition(cameras.begin(), cameras.end(),
                              [](Camera* c) { return c->targetTexture != nullptr; });

        // Cameras drawing into the same picture draw together, by depth, or not at all this frame.
        struct TargetGroup {
            std::shared_ptr<Texture> texture;
            GpuTexture* gpu;
            std::vector<CameraPass> passes;
        };
        std::vector<TargetGroup> groups;
        std::vector<CameraPass> screen;
        for (Camera* cam : cameras) {
            if (Texture* t = cam->targetTexture.get()) {
                if (!t->renderTarget) {
                    if (reportedBadTextures.insert(t->resourceId.value()).second)
                        log::Error("Camera " + cam->gameObject().path() + " draws into " + t->name +
                                   ", which is a picture, not a render target");
                    continue;
                }
                GpuTexture* g = Target(*t, cam->targetTexture);
                if (!g) continue;
                auto it = std::find_if(groups.begin(), groups.end(),
                                       [&](const TargetGroup& tg) { return tg.texture.get() == t; });
                if (it == groups.end()) it = groups.insert(groups.end(), {cam->targetTexture, g, {}});
                const double start = NowMs();
                it->passes.push_back(Collect(*cam, visible, {float(t->width), float(t->height)}));
                report.gatherMs += NowMs() - start;
            } else {
                const double start = NowMs();
                screen.push_back(Collect(*cam, visible, {float(w), float(h)}));
                report.gatherMs += NowMs() - start;
            }
        }
        // Screen cameras under one that covers the whole frame draw nothing anyone sees (a puzzle being set
        // up under the fader's black box, its help loading on top). Pictures still draw: they are kept.
        // So do the see-through pictures its own camera lays before it (the level's buttons under the box):
        // they write no depth, so what comes after the cover looks the same without them, and their
        // pictures reach the GPU only once they can be seen, after the last scene's have gone.
        for (std::size_t i = reuse ? screen.size() : 0; i-- > 0;) {
            std::size_t coverAt = kNoCover;
            if (!CoversFrame(screen[i], w, h, &coverAt)) continue;
            if (coverAt != kNoCover) {
                std::vector<DrawItem>& items = screen[i].transparent;
                const auto hidden = items.begin() + std::ptrdiff_t(coverAt);
                // Their pictures go to the GPU a band a frame while the box is up, not all in the frame it
                // lifts (the level's 13 MB of buttons at 2400x1080: 32 ms).
                for (auto it = items.begin(); it != hidden; ++it)
                    if (!it->material->opaquePicture) SendAheadWhileHidden(it->material->texture);
                items.erase(
                    std::remove_if(items.begin(), hidden,
                                   [](const DrawItem& item) { return !item.material->opaquePicture; }),
                    hidden);
            }
            report.hiddenCameras = int(i);
            screen.erase(screen.begin(), screen.begin() + std::ptrdiff_t(i));
            break;
        }
        // Solids on the screen keep the smoothing pass's copy, drawn this frame or copied back as they stood.
        if (std::any_of(screen.begin(), screen.end(), [](const CameraPass& p) { return DrawsSolids(p); }))
            frameCopyUsed = frame;
        // Pictures first, so a screen camera showing one sees this frame's.
        const std::uint64_t picturesRedrawn = DrawTargets(groups, world.time().time);
        // A frame that stands still as a whole is copied back whole (see KeptFrame).
        KeptFrame& still = keptFrames[&world];
        still.lastDrawn = frame;
        const std::uint64_t frameSignature = FrameSignature(screen, picturesRedrawn);
        if (reuse && still.shown == frameSignature) {
            CopyBackFrame(still);
            FinishRenderWorld(world);
            return;
        }

        // With multisampling, cameras that draw solids or anything opaque draw into the multisampled
        // buffer, and the 2D cameras above all of them, which only lay see-through pictures over what is
        // there, draw after it has been resolved, at one sample a pixel: their pictures carry their own
        // soft edges, and the driver blends a quarter of the samples. With the smoothing pass, it runs
        // after the last camera drawing solids, over their outlines, and the cameras above draw after it
        // (their pictures and text are never touched); a frame without solids has no pass.
        std::size_t multisampled = 0;  // screen[0, multisampled) draw into drawFbo
        for (std::size_t i = 0; i < screen.size(); ++i)
            if (edgePass ? DrawsSolids(screen[i]) : NeedsSamples(screen[i])) multisampled = i + 1;
        const bool split = drawFbo != frameFbo || edgePass;
        // The cameras after those, drawing without depth unless one keeps or tests it.
        auto laterFbo = [&](const CameraPass& pass) { return NeedsSamples(pass) ? frameFbo : overlayFbo; };
        GLuint startFbo = drawFbo;
        if (multisampled == 0) {
            startFbo = overlayFbo;
            for (const CameraPass& pass : screen)
                if (laterFbo(pass) == frameFbo) startFbo = frameFbo;
        }
        // Views standing still: copied back when kept, else drawn (and kept, when drawn as in the frame
        // before). A camera that is no candidate this frame lets its kept view go.
        std::vector<std::pair<std::size_t, std::uint64_t>> toKeep;  // cameras to keep, by their place
        std::vector<const KeptView*> keptFor(screen.size(), nullptr);
        // One copy at a time: while the whole frame is kept (or is about to be), no view is: a still
        // puzzle holds one copy of the screen, and a frame that changes now and then (the timer's tick)
        // is drawn in full, into buffers that stay. Views are kept while the frame keeps changing.
        const bool frameKept = still.view.fbo != 0 || still.previous == frameSignature;
        if (frameKept) {
            for (auto& [cam, k] : keptViews) Release(k);
            keptViews.clear();
        }
        for (std::size_t i = 0; reuse && i < multisampled && !frameKept; ++i) {
            if (!MayKeep(screen, i, multisampled)) continue;
            KeptView& k = keptViews[screen[i].cam];
            if (k.camera.get() != screen[i].cam) {  // new, or another camera where a gone one was
                Release(k);
                k = {};
                k.camera = screen[i].cam;
            }
            k.lastFrame = frame;
            const std::uint64_t signature = KeptSignature(screen, i, multisampled, picturesRedrawn);
            if (k.shown == signature) {
                keptFor[i] = &k;
            } else if (k.previous == signature) {
                toKeep.emplace_back(i, signature);
            }
            k.previous = signature;
        }
        for (auto it = keptViews.begin(); it != keptViews.end();) {
            if (it->second.camera && frame - it->second.lastFrame <= kKeptViewFrames) {
                ++it;
            } else {
                Release(it->second);
                it = keptViews.erase(it);
            }
        }

        edgeDraws.clear();
        glBindFramebuffer(GL_FRAMEBUFFER, startFbo);
        glDisable(GL_SCISSOR_TEST);
        glViewport(0, 0, w, h);
        SetDepthWrite(true);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        untouched = true;
        untouchedColor = Color{0, 0, 0, 1};
        for (std::size_t i = 0; i < multisampled; ++i) {
            const int edgeCamera = edgePass ? int(std::min<std::size_t>(i + 1, 255)) : 0;
            if (keptFor[i])
                CopyBack(screen, i, *keptFor[i], edgeCamera);
            else
                DrawPass(screen[i], drawFbo, 0, edgeCamera, true);
        }
        hasFrame = true;
        resolved = split && multisampled == 0;  // then the frame is drawn where it is read
        if (multisampled < screen.size() || !toKeep.empty()) {
            const double start = NowMs();
            Resolve();
            report.resolveMs += NowMs() - start;
        }
        for (auto [i, signature] : toKeep) Keep(screen[i], keptViews[screen[i].cam], signature);
        for (std::size_t i = multisampled; i < screen.size(); ++i)
            DrawPass(screen[i], laterFbo(screen[i]), 0);
        if (reuse && still.previous == frameSignature) {
            const double start = NowMs();
            Resolve();
            report.resolveMs += NowMs() - start;
            KeepFrame(still, frameSignature);
        }
        still.previous = frameSignature;
        FinishRenderWorld(world);
    }

    // What every frame ends with, drawn or copied back.
    void FinishRenderWorld(World& world) {
        // Frames kept for worlds that have not stood still for a while are let go, and forgotten for
        // worlds no longer drawn.
        for (auto it = keptFrames.begin(); it != keptFrames.end();) {
            KeptFrame& k = it->second;
            if (k.view.fbo && frame - k.lastStill > kKeptViewFrames) {
                Release(k.view);
                k.shown = 0;
            }
            if (frame - k.lastDrawn > kKeptViewFrames) {
                Release(k.view);
                it = keptFrames.erase(it);
            } else {
                ++it;
            }
        }
        // The smaller copies are made for an upload only (a scene's first frames): the room they took, the
        // size of the largest picture's first level, is given back rather than kept for the next scene.
        if (report.textureUploads > 0) mipScratch = {};
        for (const auto& [cam, k] : keptViews)
            if (k.fbo) report.keptBytes += std::uint64_t(k.w) * std::uint64_t(k.h) * 4;
        for (const auto& [w, k] : keptFrames)
            if (k.view.fbo) report.keptBytes += std::uint64_t(k.view.w) * std::uint64_t(k.view.h) * 4;
        if (frameCopy && frame - frameCopyUsed > std::uint64_t(kFrameCopyIdleFrames)) ReleaseFrameCopy();
        report.frameBytes =
            frameBufferBytes + (frameCopy ? std::uint64_t(width) * std::uint64_t(height) * 4 : 0);
        Evict();

        // Asked for by the first scene; done in the renderer's second frame, once the first is on the
        // screen, so the game's start is not held up.
        if (RenderWarmUp* warm = world.FindService<RenderWarmUp>();
            warm && warm->requested() && !warm->done() && frame >= 2) {
            const double start = NowMs();
            const int combinations = WarmUp();
            warm->MarkDone();
            char line[96];
            std::snprintf(line, sizeof line, "Renderer warmed up: %d combinations in %.0f ms", combinations,
                          NowMs() - start);
            log::Info(line);
        }

        if (GLenum e = glGetError(); e != GL_NO_ERROR) {
            static int reported = 0;
            if (reported++ < 5) log::Error("GL error " + std::to_string(e) + " while drawing a frame");
        }
    }
};

GlRenderer::GlRenderer() : impl_(std::make_unique<Impl>()) {}
GlRenderer::~GlRenderer() { SetUploadsAheadUnderWay(kNoRenderer); }

bool GlRenderer::Init(int samples, std::string& error) {
    SetUploadsAheadUnderWay(0);  // pictures loaded ahead are taken from now on
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    int major = 0;
    if (!version || std::sscanf(version, "OpenGL ES %d", &major) != 1 || major < 3) {
        error = std::string("GL ES 3.0 is needed, the context offers ") + (version ? version : "nothing");
        return false;
    }
    const char* names[] = {"Lit", "Unlit", "Sprite"};
    const char* fragments[] = {kLitFragmentShader, kFlatFragmentShader, kFlatFragmentShader};
    for (std::size_t i = 0; i < Impl::kLooks; ++i)
        for (std::size_t plain = 0; plain < 2; ++plain)
            if (!LinkProgram(names[i], kVertexShader, fragments[i], plain ? "#define PLAIN\n" : "",
                             impl_->programs[i + plain * Impl::kLooks], error))
                return false;
    if (!LinkProgram("Unlit (as is)", kVertexShader, kFlatFragmentShader, "#define AS_IS\n",
                     impl_->programs[Impl::kAsIs], error))
        return false;
    if (!LinkProgram("Smoothing", kEdgeVertexShader, kEdgeFragmentShader, "", impl_->smoothing, error))
        return false;
    // One pixel wide where the driver draws no wider lines: that still covers the pixel nearest the edge.
    GLfloat lineWidths[2] = {1, 1};
    glGetFloatv(GL_ALIASED_LINE_WIDTH_RANGE, lineWidths);
    impl_->edgeLineWidth = std::clamp(kEdgeLineWidth, 1.0f, lineWidths[1]);

    const std::uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &impl_->whiteTexture);
    impl_->BindTexture(impl_->whiteTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    Impl::SetSampling(false, false);
    glGenSamplers(1, &impl_->fullSizeSampler);
    glSamplerParameteri(impl_->fullSizeSampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glSamplerParameteri(impl_->fullSizeSampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(impl_->fullSizeSampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(impl_->fullSizeSampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    glGetIntegerv(GL_MAX_SAMPLES, &impl_->maxSamples);
    impl_->requestedSamples = samples < 0 ? kFrameSamplesDefault : samples;
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glCullFace(GL_BACK);
    glDepthFunc(GL_LEQUAL);
    if (GLenum e = glGetError(); e != GL_NO_ERROR) {
        error = "GL error " + std::to_string(e) + " while setting up the renderer";
        return false;
    }
    return true;
}

void GlRenderer::SetReuseStillFrames(bool reuse) { impl_->reuse = reuse; }

void GlRenderer::RenderWorld(World& world, int width, int height) {
    impl_->RenderWorld(world, width, height);
}

void GlRenderer::PresentToScreen() {
    Impl& d = *impl_;
    if (!d.hasFrame) return;
    d.Resolve();
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, d.frameFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, d.width, d.height, 0, 0, d.width, d.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

bool GlRenderer::ReadFrame(std::vector<std::uint8_t>& rgba, int& width, int& height) {
    Impl& d = *impl_;
    if (!d.hasFrame) return false;
    d.FinishReadbacks(d.frame);  // the screen's pixels wait for the frame anyway
    d.Resolve();
    width = d.width;
    height = d.height;
    rgba.resize(std::size_t(width) * std::size_t(height) * 4);
    while (glGetError() != GL_NO_ERROR) {
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, d.frameFbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return glGetError() == GL_NO_ERROR;
}

void GlRenderer::FinishFrame() {
    Impl& d = *impl_;
    PhaseTimer timer{d.report.finishMs};
    GLsync done = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();
    if (d.previousFrameDone) {
        // Generous: a frame that is not done in a second is stuck, and waiting longer helps nobody.
        glClientWaitSync(d.previousFrameDone, GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000ull);
        glDeleteSync(d.previousFrameDone);
        d.FinishReadbacks(d.frame - 1);
    }
    d.previousFrameDone = done;
}

const RenderReport& GlRenderer::lastFrame() const { return impl_->report; }

int GlRenderer::samples() const { return impl_->frameFbo ? impl_->samples : 0; }

FrameSmoothing GlRenderer::smoothing() const { return impl_->SmoothingFor(); }

}  // namespace nf::gl
