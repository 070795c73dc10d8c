// Render data that the game builds and the GPU backend draws. Nothing here knows about GL, so the game
// runs headless with the same objects.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/core/Types.h"

namespace nf {

// A number no other mesh or texture of this run shares; a copy gets a new one. The GPU backend keys what it
// uploaded on it, so a new mesh that happens to reuse a freed one's address is never drawn with old data.
class ResourceId {
  public:
    ResourceId() : value_(Next()) {}
    ResourceId(const ResourceId&) : value_(Next()) {}
    ResourceId& operator=(const ResourceId&) { return *this; }
    std::uint64_t value() const { return value_; }

  private:
    static std::uint64_t Next() {
        static std::atomic<std::uint64_t> next{0};
        return ++next;
    }
    std::uint64_t value_;
};

// Triangles with one index list per submesh; material i of a renderer draws submesh i.
struct Mesh {
    std::string name;
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Vec2> uvs;
    std::vector<Color> colors;  // optional per-vertex tint (sprites, text); empty = white
    std::vector<std::vector<std::uint32_t>> submeshes;
    // For each submesh (missing: no), whether every texel it shows, and every texel sampled beside them,
    // is wholly opaque: the renderer may lay it without blending where its colour is opaque too, which
    // gives the same pixels for less work.
    std::vector<bool> opaqueTexels;
    Vec3 boundsMin{0, 0, 0}, boundsMax{0, 0, 0};
    // Bumped whenever the data changes, so the backend knows to upload it again.
    std::uint64_t version = 1;
    ResourceId resourceId;

    int submeshCount() const { return int(submeshes.size()); }
    void RecalculateBounds();
    // Flat normals per triangle are the default look of folded card; smooth ones are for round props.
    void RecalculateNormals();
    void MarkChanged() { ++version; }

    // Built-in shapes, centred on the origin, one unit across.
    static std::shared_ptr<Mesh> Cube();
    static std::shared_ptr<Mesh> Quad();   // in the x-y plane, facing -z (towards an unrotated camera)
    static std::shared_ptr<Mesh> Plane();  // in the x-z plane, facing +y, ten units across
    static std::shared_ptr<Mesh> Sphere(int segments = 24);
};

struct PixelRead;

// A picture in memory (RGBA8), or the target of a camera when `renderTarget` is set.
struct Texture {
    std::string name;
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // empty for render targets
    bool renderTarget = false;
    bool linearFilter = true;
    // Smaller copies for pictures drawn smaller than their size. A movie frame, shown once at about the
    // screen's size, goes without: making them on every new frame costs more than drawing it.
    bool mipmaps = true;
    std::uint64_t version = 1;
    ResourceId resourceId;

    // A picture read from a file lets go of its pixels once the GPU has them (`keepPixels` false), and
    // reads the file again should they ever be wanted (another GL context, a copy the GPU lost): on a
    // tablet the GPU copy is the one that counts. Pictures made in code keep theirs (`keepPixels` true).
    bool keepPixels = true;
    std::string source;  // the file the pixels came from; empty when made in code
    // A picture made in code that can make its pixels again (a font's glyphs, from their coverage) sets
    // this and `keepPixels` false: it lets go of its pixels once uploaded, like a picture from a file.
    std::function<std::vector<std::uint8_t>()> remake;
    // Its pixels can be had again (from `source` or `remake`) once they have gone.
    bool CanReadAgain() const { return !source.empty() || remake != nullptr; }
    // Frees `rgba` when the pixels can be had again; false (nothing changes) otherwise.
    bool DropPixels();
    // Reads `rgba` again from `source` (or makes it again); false (with `error`) when the file is gone or
    // no longer the same size.
    bool ReloadPixels(std::string* error = nullptr);
    // Keeps an alpha plane (one byte a pixel), for a hit-map that reads a picture whose pixels go. Reads
    // the file again if `rgba` has gone already; false (with `error`) when neither is there.
    bool KeepAlpha(std::string* error = nullptr);
    // The alpha (0-255) of a pixel, counted from the bottom left; -1 outside the picture or when neither
    // `rgba` nor a kept alpha plane is there.
    int AlphaAt(int x, int y) const;
    std::vector<std::uint8_t> alpha;  // kept by KeepAlpha
    // The smaller copies (level 1 down to 1x1) of a picture read from a file, made as it is read, off the
    // main thread when it is loaded ahead, so its upload only copies them. They go with the pixels.
    std::vector<std::vector<std::uint8_t>> mipLevels;
    // Fills `mipLevels` from `rgba`.
    void MakeMipLevels();

    // A picture read while loading ahead (IsLoadingAhead) is also queued for the renderer to upload before
    // it is first drawn (TakeUploadsAhead).
    static std::shared_ptr<Texture> LoadFile(const std::string& path, std::string* error);
    // A picture shown only on request (a level's help pages): its size is read from the file's header now,
    // its pixels when it is first uploaded, or before that on a worker thread (ReadPixelsAhead). Null,
    // with `error`, when the file is not a picture that can be read.
    static std::shared_ptr<Texture> LoadFileWhenShown(const std::string& path, std::string* error);
    // Starts reading the pixels on a worker thread, so the frame that first shows the picture finds them
    // decoded; nothing when they have been read already or are being read.
    void ReadPixelsAhead();
    // Whether there is nothing left to wait for before the picture can be shown: its pixels have been read
    // (they may have gone to the GPU since) or a read has failed (it is then drawn white, and logged). Takes
    // the pixels of a finished read ahead. With `wait`, waits for the read under way, or reads them now.
    bool PixelsReady(bool wait = false);
    bool pixelsRead = true;           // false until a picture loaded when shown is first read
    std::shared_ptr<PixelRead> read;  // a read ahead under way
    static std::shared_ptr<Texture> MakeRenderTarget(std::string name, int width, int height);
    // The RGBA8 pixels last drawn into a render target (bottom row first, like `rgba`), while
    // `wantReadback` is set. The copy is made without holding up the frame: it arrives by the end of the
    // next frame (at once when the platform reads the screen's pixels). `readbackVersion` is the
    // `version` the picture had when those pixels were drawn; a target's version goes up each time one
    // of its cameras draws into it.
    bool wantReadback = false;
    std::vector<std::uint8_t> readback;
    std::uint64_t readbackVersion = 0;
};

// The pictures read by loads ahead that are still waiting for the GPU, oldest first; taking them empties
// the queue. The renderer hands them over a few a frame while the present scene still shows, so the
// frame that first draws one does not also upload it.
std::vector<std::shared_ptr<Texture>> TakeUploadsAhead();
// Adds a picture made by a load ahead to that queue (Texture::LoadFile does it for the files it reads).
void QueueUploadAhead(const std::shared_ptr<Texture>& texture);
// Whether pictures queued so far are still on their way to the GPU: in the queue, or taken by the
// renderer and not yet whole. Without a renderer taking them (headless runs) nothing is on its way.
bool UploadsAheadPending();
// The renderer says, each frame, how many it still has; kNoRenderer when it goes.
inline constexpr std::size_t kNoRenderer = std::size_t(-1);
void SetUploadsAheadUnderWay(std::size_t count);

enum class ShaderKind { Lit, Unlit, Sprite };

struct Material {
    std::string name;
    ShaderKind shader = ShaderKind::Lit;
    Color color = Color::White();
    std::shared_ptr<Texture> texture;
    bool transparent = false;  // alpha blended, drawn after opaque things, back to front
    // Every pixel of its picture is opaque (a movie's): drawn without blending wherever it is drawn, and on
    // the flat quad (Mesh::Quad) facing the camera, copied straight into the frame where it lands pixel
    // for pixel, which costs a software driver a memory copy instead of a picture's worth of shading.
    bool opaquePicture = false;
    bool doubleSided = false;
    bool depthTest = true;
    // Lit look: how much of the soft rim light and of the dark edge outline to add.
    float rim = 0.35f;
    float edge = 0.5f;
    // Mixes the colour towards white, so the inside of a card reads a little lighter than its outside
    // whatever colour both are tinted.
    float lighten = 0.0f;

    std::shared_ptr<Material> Clone() const { return std::make_shared<Material>(*this); }
};

}  // namespace nf
