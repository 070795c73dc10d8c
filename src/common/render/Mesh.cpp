/*
 * Builds the simple meshes, and looks after the pixels a texture holds in main memory: decoding
 * them, halving them into mip levels, dropping them and getting them back. A file is decoded at
 * once by LoadFile, or only measured by LoadFileWhenShown and decoded later, on a worker
 * (ReadPixelsAhead, collected by PixelsReady) or on demand. `pixelsRead` and `read` tell which
 * stage such a texture is at. Textures loaded ahead also pass through a queue behind a mutex,
 * which the renderer empties. Asset loaders registered at start-up make all this available by
 * name.
 */
#include "common/render/Mesh.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <future>
#include <mutex>
#include <utility>

#include "common/core/Assets.h"
#include "common/render/MipChain.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_FAILURE_USERMSG
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace nf {

void Mesh::RecalculateBounds() {
    if (positions.empty()) {
        boundsMin = boundsMax = Vec3(0);
        return;
    }
    // Starting from a vertex rather than from zero keeps the origin out of the box of a mesh that
    // lies away from it.
    boundsMin = boundsMax = positions[0];
    for (const Vec3& p : positions) {
        boundsMin = glm::min(boundsMin, p);
        boundsMax = glm::max(boundsMax, p);
    }
}

// Each triangle adds its normal to its three vertices, so vertices shared between triangles come
// out smooth and vertices of a single triangle flat. Indices left over after the last full triple
// are ignored.
void Mesh::RecalculateNormals() {
    normals.assign(positions.size(), Vec3(0));
    for (auto& sub : submeshes)
        for (std::size_t i = 0; i + 2 < sub.size(); i += 3) {
            Vec3 a = positions[sub[i]], b = positions[sub[i + 1]], c = positions[sub[i + 2]];
            // Not normalised: its length is twice the triangle's area, so large triangles weigh
            // more in the sum. Corners that run clockwise seen from the front give a normal
            // towards the viewer: (0,1,0) x (1,1,0) is (0,0,-1), the cube's -z face.
            Vec3 n = glm::cross(b - a, c - a);
            normals[sub[i]] += n;
            normals[sub[i + 1]] += n;
            normals[sub[i + 2]] += n;
        }
    // A vertex with no triangle, or only ones without area, has a sum near zero that cannot be
    // normalised; it points up instead.
    for (Vec3& n : normals) n = glm::length(n) > 1e-12f ? glm::normalize(n) : Vec3(0, 1, 0);
    MarkChanged();
}

namespace {
// One quad with its own four vertices (so each face of a box keeps a flat normal).
void AddQuad(Mesh& m, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n) {
    // Taken before the corners go in, so the indices count from this quad's first vertex: the
    // second quad of a mesh gets 4, 5, 6, 4, 6, 7.
    auto base = std::uint32_t(m.positions.size());
    m.positions.insert(m.positions.end(), {a, b, c, d});
    m.normals.insert(m.normals.end(), {n, n, n, n});
    m.uvs.insert(m.uvs.end(), {Vec2(0, 0), Vec2(1, 0), Vec2(1, 1), Vec2(0, 1)});
    if (m.submeshes.empty()) m.submeshes.emplace_back();
    m.submeshes[0].insert(m.submeshes[0].end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}
}  // namespace

// Six quads, 24 vertices in all. The corners of each run clockwise seen from outside, which the
// normals passed along must agree with.
std::shared_ptr<Mesh> Mesh::Cube() {
    auto m = std::make_shared<Mesh>();
    m->name = "Cube";
    const float h = 0.5f;
    AddQuad(*m, {-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {h, -h, -h}, {0, 0, -1});
    AddQuad(*m, {h, -h, h}, {h, h, h}, {-h, h, h}, {-h, -h, h}, {0, 0, 1});
    AddQuad(*m, {-h, -h, h}, {-h, h, h}, {-h, h, -h}, {-h, -h, -h}, {-1, 0, 0});
    AddQuad(*m, {h, -h, -h}, {h, h, -h}, {h, h, h}, {h, -h, h}, {1, 0, 0});
    AddQuad(*m, {-h, h, -h}, {-h, h, h}, {h, h, h}, {h, h, -h}, {0, 1, 0});
    AddQuad(*m, {-h, -h, h}, {-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {0, -1, 0});
    m->RecalculateBounds();
    return m;
}

std::shared_ptr<Mesh> Mesh::Quad() {
    auto m = std::make_shared<Mesh>();
    m->name = "Quad";
    AddQuad(*m, {-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}, {0, 0, -1});
    // Front faces wind clockwise seen from the front, like the cube's (and RecalculateNormals); the corners
    // above run the other way round from -z, so the triangles are turned to keep the uvs as they are.
    auto& tri = m->submeshes[0];
    // Turns {0, 1, 2, 0, 2, 3} into {0, 2, 1, 0, 3, 2}.
    std::swap(tri[1], tri[2]);
    std::swap(tri[4], tri[5]);
    m->RecalculateBounds();
    return m;
}

std::shared_ptr<Mesh> Mesh::Plane() {
    auto m = std::make_shared<Mesh>();
    m->name = "Plane";
    AddQuad(*m, {-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5}, {0, 1, 0});
    m->RecalculateBounds();
    return m;
}

// A grid of rings from the top pole down to the bottom one, with half as many rings as segments:
// the default 24 gives 12 rings, 13 x 25 = 325 vertices. `segments` must be at least 2, or there
// are no rings to divide by.
std::shared_ptr<Mesh> Mesh::Sphere(int segments) {
    auto m = std::make_shared<Mesh>();
    m->name = "Sphere";
    m->submeshes.emplace_back();
    int rings = segments / 2;
    for (int r = 0; r <= rings; ++r) {
        float v = float(r) / float(rings);
        float phi = v * 3.14159265f;
        // Goes one past the last segment: the seam has two vertices at the same place, with u = 0
        // and u = 1, so the last strip does not run the picture backwards.
        for (int s = 0; s <= segments; ++s) {
            float u = float(s) / float(segments);
            float theta = u * 6.2831853f;
            Vec3 n(std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta));
            m->positions.push_back(n * 0.5f);
            m->normals.push_back(n);
            m->uvs.emplace_back(u, v);
        }
    }
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            // `b` lies straight below `a`, one row of segments + 1 vertices further on.
            auto a = std::uint32_t(r * (segments + 1) + s), b = a + std::uint32_t(segments + 1);
            m->submeshes[0].insert(m->submeshes[0].end(), {a, a + 1, b, a + 1, b + 1, b});
        }
    m->RecalculateBounds();
    return m;
}

namespace {
// RGBA8 pixels of a picture file, bottom row first (as textures are sampled, v = 0 at the bottom).
bool DecodePicture(const std::string& path, int& w, int& h, std::vector<std::uint8_t>& rgba,
                   std::string* error) {
    int n = 0;
    // The 4 asks for RGBA whatever the file holds; `n` only receives the file's own channel count.
    stbi_uc* data = stbi_load(path.c_str(), &w, &h, &n, 4);
    if (!data) {
        if (error) *error = path + ": " + (stbi_failure_reason() ? stbi_failure_reason() : "cannot be read");
        return false;
    }
    const std::size_t row = std::size_t(w) * 4;
    rgba.resize(row * std::size_t(h));
    // Pictures are stored top row first: the rows go in upside down as they are copied.
    for (int y = 0; y < h; ++y)
        std::copy(data + std::size_t(y) * row, data + std::size_t(y + 1) * row,
                  rgba.begin() + std::ptrdiff_t(std::size_t(h - 1 - y) * row));
    stbi_image_free(data);
    return true;
}
}  // namespace

// Pixels read on a worker thread; the main thread takes them once the read is done.
struct PixelRead {
    // The worker fills a result of its own and never touches the texture; the pixels move over in
    // PixelsReady.
    struct Result {
        bool ok = false;
        int width = 0, height = 0;
        std::vector<std::uint8_t> rgba;
        std::vector<std::vector<std::uint8_t>> mipLevels;
        std::string error;
    };
    // A future from std::async waits in its destructor, so letting go of the last owner of a read
    // under way blocks until the worker is done.
    std::future<Result> result;
};

std::shared_ptr<Texture> Texture::LoadFileWhenShown(const std::string& path, std::string* error) {
    int w = 0, h = 0, n = 0;
    // Only the header is read here, so the size is known without decoding the picture.
    if (!stbi_info(path.c_str(), &w, &h, &n) || w <= 0 || h <= 0) {
        if (error) *error = path + ": " + (stbi_failure_reason() ? stbi_failure_reason() : "cannot be read");
        return nullptr;
    }
    auto t = std::make_shared<Texture>();
    t->name = path;
    t->source = path;
    t->width = w;
    t->height = h;
    t->keepPixels = false;
    // Tells pixels not read yet from pixels that were read and dropped; `rgba` is empty in both
    // cases.
    t->pixelsRead = false;
    return t;
}

void Texture::ReadPixelsAhead() {
    if (pixelsRead || read || source.empty()) return;
    read = std::make_shared<PixelRead>();
    // The path is copied into the task, so the worker does not depend on the texture staying alive
    // or unchanged.
    read->result = std::async(std::launch::async, [path = source] {
        PixelRead::Result r;
        r.ok = DecodePicture(path, r.width, r.height, r.rgba, &r.error);
        if (r.ok) {
            // Its smaller copies too, so the frame that shows the picture only hands them over.
            Texture made;
            // A texture is borrowed just to run MakeMipLevels; swapping the pixels in and out
            // again avoids copying them.
            made.width = r.width;
            made.height = r.height;
            made.rgba.swap(r.rgba);
            made.MakeMipLevels();
            made.rgba.swap(r.rgba);
            r.mipLevels.swap(made.mipLevels);
        }
        return r;
    });
}

bool Texture::PixelsReady(bool wait) {
    if (pixelsRead) return true;
    if (!read) {
        if (!wait) return false;
        // Read now; a failure is left for the upload to report, drawing the picture white.
        std::string error;
        // Set whatever the read brings, so a broken file is not tried again on each call.
        pixelsRead = true;
        ReloadPixels(&error);
        return true;
    }
    // A wait of zero seconds only asks whether the worker has finished.
    if (!wait && read->result.valid() &&
        read->result.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return false;
    // Moved out first, so `read` is null from here on and a later ReadPixelsAhead or ReloadPixels
    // does not see a used-up read.
    std::shared_ptr<PixelRead> done = std::move(read);
    pixelsRead = true;
    // Copies of a texture share one PixelRead, and get() works only once: the copy that comes
    // second finds the future no longer valid.
    if (!done->result.valid()) return true;
    PixelRead::Result r = done->result.get();
    // A failed read, or a file that changed under us, is read (and reported) again by the upload.
    if (r.ok && r.width == width && r.height == height) {
        // The size must still be the one taken from the header, since the rest of the program may
        // already have used it.
        rgba.swap(r.rgba);
        if (mipmaps) mipLevels.swap(r.mipLevels);
    }
    return true;
}

namespace {
// Shared between the loading threads and the renderer, and touched only under the mutex. The weak
// pointers let a picture die while it waits. `underWay` stays at kNoRenderer until a renderer
// reports a count.
struct UploadsAhead {
    std::mutex mutex;
    std::vector<std::weak_ptr<Texture>> queue;
    std::size_t underWay = kNoRenderer;
};
// Made on first use, so it is there whichever static initialiser asks for it first.
UploadsAhead& uploadsAhead() {
    static UploadsAhead u;
    return u;
}
}  // namespace

std::vector<std::shared_ptr<Texture>> TakeUploadsAhead() {
    std::vector<std::weak_ptr<Texture>> queue;
    {
        // The lock covers just the swap; the weak pointers are resolved after it, so loaders are
        // not held up meanwhile.
        std::lock_guard<std::mutex> lock(uploadsAhead().mutex);
        queue.swap(uploadsAhead().queue);
    }
    std::vector<std::shared_ptr<Texture>> out;
    for (auto& w : queue)
        if (auto t = w.lock()) out.push_back(std::move(t));
    return out;
}

std::shared_ptr<Texture> Texture::LoadFile(const std::string& path, std::string* error) {
    auto t = std::make_shared<Texture>();
    if (!DecodePicture(path, t->width, t->height, t->rgba, error)) return nullptr;
    t->name = path;
    t->source = path;
    t->keepPixels = false;
    t->MakeMipLevels();
    // Queued last, once size, pixels and mip levels are complete, because another thread may take
    // the texture straight away.
    if (IsLoadingAhead()) QueueUploadAhead(t);
    return t;
}

bool UploadsAheadPending() {
    UploadsAhead& u = uploadsAhead();
    std::lock_guard<std::mutex> lock(u.mutex);
    // Must come before the next test, as kNoRenderer is itself above 0. With nobody to empty the
    // queue, a caller waiting for it would wait for ever.
    if (u.underWay == kNoRenderer) return false;
    if (u.underWay > 0) return true;
    for (const auto& w : u.queue)
        if (!w.expired()) return true;
    return false;
}

void SetUploadsAheadUnderWay(std::size_t count) {
    std::lock_guard<std::mutex> lock(uploadsAhead().mutex);
    uploadsAhead().underWay = count;
}

// From 64 entries on, each addition first sweeps out the expired ones. Living pictures are kept,
// so this is no upper limit.
void QueueUploadAhead(const std::shared_ptr<Texture>& texture) {
    UploadsAhead& u = uploadsAhead();
    std::lock_guard<std::mutex> lock(u.mutex);
    // Without a renderer taking them (headless runs) the queue only forgets the pictures that are gone.
    if (u.queue.size() >= 64)
        std::erase_if(u.queue, [](const std::weak_ptr<Texture>& w) { return w.expired(); });
    u.queue.push_back(texture);
}

void Texture::MakeMipLevels() {
    mipLevels.clear();
    // HalveRgba gets no buffer size, so pixels that do not match width and height are turned away
    // here, leaving no levels.
    if (width <= 0 || height <= 0 || rgba.size() != std::size_t(width) * std::size_t(height) * 4) return;
    const int levels = MipLevelCount(width, height);
    mipLevels.resize(std::size_t(std::max(levels - 1, 0)));
    const std::uint8_t* level = rgba.data();
    // Each level is halved from the one before, and entry i - 1 holds level i: 8x4 gives 4x2, 2x1
    // and 1x1. A side that reaches 1 stays there while the other goes on shrinking.
    for (int i = 1, w = width, h = height; i < levels; ++i) {
        HalveRgba(level, w, h, mipLevels[std::size_t(i - 1)]);
        w = std::max(1, w / 2), h = std::max(1, h / 2);
        level = mipLevels[std::size_t(i - 1)].data();
    }
}

bool Texture::DropPixels() {
    if (!CanReadAgain() || renderTarget) return false;
    // Swapping with an empty vector gives the memory back, which clear() would not. A plane kept
    // by KeepAlpha stays.
    std::vector<std::uint8_t>().swap(rgba);
    std::vector<std::vector<std::uint8_t>>().swap(mipLevels);
    return true;
}

// A source file goes before `remake`. New pixels are swapped in only after their size has been
// checked, so a failed decode or a wrong size leaves `rgba` as it was. Mip levels are not made
// here; they come along only from a finished read ahead.
bool Texture::ReloadPixels(std::string* error) {
    if (source.empty() && remake) {
        std::vector<std::uint8_t> pixels = remake();
        if (pixels.size() != std::size_t(std::max(width, 0)) * std::size_t(std::max(height, 0)) * 4) {
            if (error) *error = name + ": made again at another size";
            return false;
        }
        rgba.swap(pixels);
        return true;
    }
    if (source.empty()) {
        if (error) *error = name + ": made in code, nothing to read again";
        return false;
    }
    if (read) {
        // A read ahead under way: its pixels, rather than a second read beside it.
        PixelsReady(true);
        // Still empty after a failed read or a changed size: falls through to read the file here,
        // which gives the caller the error.
        if (!rgba.empty()) return true;
    }
    // Marks the read as done before trying, so PixelsReady does not start another.
    pixelsRead = true;
    int w = 0, h = 0;
    std::vector<std::uint8_t> pixels;
    if (!DecodePicture(source, w, h, pixels, error)) return false;
    if (w != width || h != height) {
        if (error)
            *error = source + ": now " + std::to_string(w) + "x" + std::to_string(h) + ", was " +
                     std::to_string(width) + "x" + std::to_string(height);
        return false;
    }
    rgba.swap(pixels);
    return true;
}

bool Texture::KeepAlpha(std::string* error) {
    const std::size_t count = std::size_t(std::max(width, 0)) * std::size_t(std::max(height, 0));
    if (alpha.size() == count && count > 0) return true;
    // Remembers whether the pixels were here before, so that only those fetched for this call are
    // dropped at the end; others may still be waiting for their upload.
    const bool hadPixels = rgba.size() == count * 4 && count > 0;
    if (hadPixels && keepPixels) return true;  // they stay: AlphaAt reads them
    if (!hadPixels && !ReloadPixels(error)) return false;
    if (rgba.size() != count * 4) {
        if (error) *error = name + ": no pixels to take the alpha of";
        return false;
    }
    alpha.resize(count);
    for (std::size_t i = 0; i < count; ++i) alpha[i] = rgba[i * 4 + 3];
    if (!hadPixels) DropPixels();
    return true;
}

int Texture::AlphaAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return -1;
    // Pixel (3, 2) of a picture 10 wide is number 23, its alpha byte 95 of `rgba` or byte 23 of
    // the plane.
    const std::size_t i = std::size_t(y) * std::size_t(width) + std::size_t(x);
    if (rgba.size() == std::size_t(width) * std::size_t(height) * 4) return rgba[i * 4 + 3];
    if (alpha.size() == std::size_t(width) * std::size_t(height)) return alpha[i];
    return -1;
}

std::shared_ptr<Texture> Texture::MakeRenderTarget(std::string name, int width, int height) {
    auto t = std::make_shared<Texture>();
    t->name = std::move(name);
    t->width = width;
    t->height = height;
    t->renderTarget = true;
    return t;
}

namespace {
// Built-in meshes by name, and textures from the content folders ("art/x.png").
const bool kRenderAssets = [] {
    // Runs during static initialisation; the bool exists only to have something to initialise.
    RegisterAssetLoader<Mesh>([](const std::string& name, std::string& error) -> std::shared_ptr<Mesh> {
        if (name == "Cube") return Mesh::Cube();
        if (name == "Quad") return Mesh::Quad();
        if (name == "Plane") return Mesh::Plane();
        if (name == "Sphere") return Mesh::Sphere();
        error = "no built-in mesh of that name";
        return nullptr;
    });
    RegisterAssetLoader<Texture>([](const std::string& name, std::string& error) -> std::shared_ptr<Texture> {
        std::string file = FindContentFile(name);
        if (file.empty()) {
            error = "no file " + name + " in the content folders";
            return nullptr;
        }
        return Texture::LoadFile(file, &error);
    });
    AllowLoadingAhead(typeid(Texture));
    RegisterAssetLoader<Material>(
        [](const std::string& name, std::string& error) -> std::shared_ptr<Material> {
            // "Lit", "Unlit", "Sprite", each optionally followed by ":#rrggbb" for its colour.
            auto m = std::make_shared<Material>();
            m->name = name;
            // "Lit:#ff8000" gives "Lit"; without a colon, find returns npos and the whole name is
            // taken.
            std::string kind = name.substr(0, name.find(':'));
            if (kind == "Lit")
                m->shader = ShaderKind::Lit;
            else if (kind == "Unlit")
                m->shader = ShaderKind::Unlit;
            else if (kind == "Sprite")
                m->shader = ShaderKind::Sprite, m->transparent = true;
            else {
                error = "materials are named Lit, Unlit or Sprite, optionally with :#rrggbb";
                return nullptr;
            }
            if (auto colon = name.find(':'); colon != std::string::npos) {
                unsigned r = 0, g = 0, b = 0;
                // Two hex digits per channel, and all three must be there: "#ff8000" reads as 255,
                // 128, 0, which becomes about (1, 0.5, 0) with alpha 1. Without a colon the
                // material stays white.
                if (std::sscanf(name.c_str() + colon + 1, "#%2x%2x%2x", &r, &g, &b) != 3) {
                    error = "bad colour in material name";
                    return nullptr;
                }
                m->color = Color(float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f, 1);
            }
            return m;
        });
    return true;
}();
}  // namespace

}  // namespace nf
