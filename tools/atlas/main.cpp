// Packs one sprite collection: every SVG in a folder, rasterized by rsvg-convert at each art set's scale,
// packed into one atlas picture per art set with its definition file beside it.
//
//   atlas --collection ui --out <content>/sprites --work <build>/atlas/ui [--rsvg /usr/bin/rsvg-convert]
//         [--padding 2] [--when-shown] (--source assets/art/ui | assets/art/ui/*.svg assets/art/ui/*.json)
//
// The pictures and side-car files are named on the command line (the build does, so that removing one
// changes the command and packs the collection again), or found in the --source folder.
// Writes <out>/1x/ui.png, <out>/1x/ui.json, <out>/2x/ui.png and <out>/2x/ui.json.
//
// Sprite names are the file names without ".svg". Slice borders (in 1x pixels) come from the name,
// "panel.slice-40.svg" (all four) or "panel.slice-40-30-40-30.svg" (left, bottom, right, top), or from a
// side-car "panel.json" beside the picture: { "borders": [l, b, r, t], "pivot": [x, y], "maxScale": 1.5 }.
// The pivot is a fraction of the sprite's size from its lower left corner; the centre by default.
// maxScale caps the texture pixels per unit of a big soft picture (a backdrop) in the 2x set; its size in
// units stays the same, so it is drawn just as large, from fewer pixels.
//
// --when-shown marks a collection only shown on request (a level's help pages): the game then reads its
// atlas picture when it is first shown instead of when a scene naming it loads ("loadWhenShown": true).
//
// Atlases are as small as the pictures allow (any multiple of 4 pixels, at most 4096 on a side); the
// build log gives each one's decoded size.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "atlas/Pack.h"

// The picture reader and writer stay private to this tool, whatever the game links.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

struct ArtSet {
    const char* name;
    int scale;
};
constexpr ArtSet kArtSets[] = {{"1x", 1}, {"2x", 2}};

struct Fail : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;  // top row first, as in the file
};

struct SpriteSource {
    std::string name;
    fs::path svg;
    std::optional<std::array<int, 4>> borders;  // left, bottom, right, top in 1x pixels
    std::array<double, 2> pivot{0.5, 0.5};
    // The most texture pixels per unit this picture gets in any art set: a backdrop drawn soft anyway, or
    // one as wide as several screens, does not need the full 2x set's pixels. 0: no limit.
    double maxScale = 0;
    int width = 0, height = 0;  // 1x pixels = units
};

struct Options {
    std::string collection;
    fs::path source, out, work;
    std::vector<fs::path> files;  // pictures and side-cars; empty: everything in `source`
    std::string rsvg = "rsvg-convert";
    int padding = 2;
    bool whenShown = false;
};

Options ParseArgs(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw Fail("missing value after " + a);
            return argv[++i];
        };
        if (a == "--collection")
            o.collection = value();
        else if (a == "--source")
            o.source = value();
        else if (a == "--out")
            o.out = value();
        else if (a == "--work")
            o.work = value();
        else if (a == "--rsvg")
            o.rsvg = value();
        else if (a == "--padding")
            o.padding = std::stoi(value());
        else if (a == "--when-shown")
            o.whenShown = true;
        else if (a.rfind("--", 0) == 0)
            throw Fail("unknown argument " + a);
        else
            o.files.emplace_back(a);
    }
    if (o.collection.empty() || (o.source.empty() && o.files.empty()) || o.out.empty() || o.work.empty())
        throw Fail(
            "usage: atlas --collection NAME --out DIR --work DIR [--rsvg PATH] [--padding N] [--when-shown]"
            " (--source DIR | FILE.svg... [FILE.json...])");
    return o;
}

std::vector<int> ParseInts(const std::string& text, char sep) {
    std::vector<int> out;
    std::stringstream ss(text);
    std::string part;
    while (std::getline(ss, part, sep)) {
        if (part.empty() || part.find_first_not_of("0123456789") != std::string::npos)
            throw Fail("\"" + text + "\" is not a list of whole numbers");
        out.push_back(std::stoi(part));
    }
    return out;
}

std::array<int, 4> BordersFrom(const std::vector<int>& v, const std::string& where) {
    if (v.size() == 1) return {v[0], v[0], v[0], v[0]};
    if (v.size() == 4) return {v[0], v[1], v[2], v[3]};
    throw Fail(where + ": slice borders are one number or four (left, bottom, right, top)");
}

// "panel.slice-40" -> name "panel", borders 40 all round; the side-car "panel.json", if among `sidecars`.
SpriteSource Describe(const fs::path& svg, const std::vector<fs::path>& sidecars) {
    SpriteSource s;
    s.svg = svg;
    std::string stem = svg.stem().string();
    if (auto at = stem.find(".slice-"); at != std::string::npos) {
        s.name = stem.substr(0, at);
        try {
            s.borders = BordersFrom(ParseInts(stem.substr(at + 7), '-'), svg.string());
        } catch (const Fail& e) {
            throw Fail(svg.string() + ": " + e.what());
        }
    } else {
        s.name = stem;
    }
    if (s.name.empty() || s.name.find('.') != std::string::npos)
        throw Fail(svg.string() + ": a sprite name is the file name before \".svg\" (or \".slice-\")");

    auto found = std::find_if(sidecars.begin(), sidecars.end(), [&](const fs::path& p) {
        return p.parent_path() == svg.parent_path() && p.stem() == s.name;
    });
    if (found != sidecars.end()) {
        const fs::path& sidecar = *found;
        std::ifstream in(sidecar);
        if (!in) throw Fail(sidecar.string() + ": cannot be read");
        std::stringstream text;
        text << in.rdbuf();
        Json j;
        try {
            j = Json::parse(text.str(), nullptr, true, /*ignore_comments=*/true);
        } catch (const std::exception& e) {
            throw Fail(sidecar.string() + ": " + e.what());
        }
        if (!j.is_object()) throw Fail(sidecar.string() + ": expected an object");
        for (auto& [key, v] : j.items()) {
            if (key == "borders") {
                if (!v.is_array()) throw Fail(sidecar.string() + ": borders: expected [l, b, r, t]");
                std::vector<int> b;
                for (auto& n : v) {
                    if (!n.is_number_integer() || n.get<int>() < 0)
                        throw Fail(sidecar.string() + ": borders: expected whole numbers of pixels");
                    b.push_back(n.get<int>());
                }
                s.borders = BordersFrom(b, sidecar.string());
            } else if (key == "pivot") {
                if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
                    throw Fail(sidecar.string() + ": pivot: expected [x, y] as fractions of the size");
                s.pivot = {v[0].get<double>(), v[1].get<double>()};
            } else if (key == "maxScale") {
                if (!v.is_number() || v.get<double>() < 1 || v.get<double>() > 2)
                    throw Fail(sidecar.string() + ": maxScale: expected a number from 1 to 2");
                s.maxScale = v.get<double>();
            } else {
                throw Fail(sidecar.string() + ": unknown setting \"" + key + "\" (borders, pivot, maxScale)");
            }
        }
    }
    return s;
}

void Run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid < 0) throw Fail("cannot start " + args[0]);
    if (pid == 0) {
        execvp(argv[0], argv.data());
        std::fprintf(stderr, "atlas: cannot run %s: %s\n", argv[0], std::strerror(errno));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::string line;
        for (auto& a : args) line += a + " ";
        throw Fail("failed: " + line);
    }
}

Picture Rasterize(const Options& o, const SpriteSource& s, const ArtSet& set, double zoom) {
    fs::path png = o.work / set.name / (s.name + ".png");
    fs::create_directories(png.parent_path());
    char zoomText[32];
    std::snprintf(zoomText, sizeof zoomText, "%.4f", zoom);
    Run({o.rsvg, "--zoom", zoomText, "--format", "png", "--output", png.string(), s.svg.string()});
    Picture p;
    int n = 0;
    unsigned char* data = stbi_load(png.string().c_str(), &p.width, &p.height, &n, 4);
    if (!data) throw Fail(s.svg.string() + ": rsvg-convert gave no readable picture");
    p.rgba.assign(data, data + std::size_t(p.width) * std::size_t(p.height) * 4);
    stbi_image_free(data);
    return p;
}

// Fully transparent pixels take the colour of an opaque neighbour, so filtering at sprite edges blends
// towards the sprite's own colour instead of towards black.
void BleedColour(Picture& p) {
    const int w = p.width, h = p.height;
    auto at = [&](int x, int y) { return &p.rgba[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4]; };
    std::vector<char> known(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) known[std::size_t(y) * std::size_t(w) + std::size_t(x)] = at(x, y)[3] > 0;
    for (int pass = 0; pass < 4; ++pass) {
        std::vector<char> next = known;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (known[std::size_t(y) * std::size_t(w) + std::size_t(x)]) continue;
                int r = 0, g = 0, b = 0, count = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                        if (!known[std::size_t(ny) * std::size_t(w) + std::size_t(nx)]) continue;
                        r += at(nx, ny)[0], g += at(nx, ny)[1], b += at(nx, ny)[2], ++count;
                    }
                if (count) {
                    unsigned char* px = at(x, y);
                    px[0] = static_cast<unsigned char>(r / count);
                    px[1] = static_cast<unsigned char>(g / count);
                    px[2] = static_cast<unsigned char>(b / count);
                    next[std::size_t(y) * std::size_t(w) + std::size_t(x)] = 1;
                }
            }
        known.swap(next);
    }
}

// Copies a picture into the atlas and repeats its outermost pixels into the padding around it.
void Blit(std::vector<unsigned char>& sheet, int atlasW, int atlasH, const Picture& p, atlas::Placement at,
          int padding) {
    for (int y = -padding; y < p.height + padding; ++y)
        for (int x = -padding; x < p.width + padding; ++x) {
            int ax = at.x + x, ay = at.y + y;
            if (ax < 0 || ay < 0 || ax >= atlasW || ay >= atlasH) continue;
            int sx = std::clamp(x, 0, p.width - 1), sy = std::clamp(y, 0, p.height - 1);
            const unsigned char* src =
                &p.rgba[(std::size_t(sy) * std::size_t(p.width) + std::size_t(sx)) * 4];
            unsigned char* dst = &sheet[(std::size_t(ay) * std::size_t(atlasW) + std::size_t(ax)) * 4];
            std::memcpy(dst, src, 4);
        }
}

// Writes through a temporary file, so an interrupted build never leaves half a file behind.
void WriteAtomically(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    fs::path tmp = path;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary);
        out << bytes;
        if (!out) throw Fail("cannot write " + tmp.string());
    }
    fs::rename(tmp, path);
}

std::string EncodePng(const std::vector<unsigned char>& rgba, int w, int h) {
    std::string bytes;
    auto sink = [](void* ctx, void* data, int size) {
        static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), std::size_t(size));
    };
    if (!stbi_write_png_to_func(sink, &bytes, w, h, 4, rgba.data(), w * 4))
        throw Fail("cannot encode the atlas");
    return bytes;
}

// One setting per line and one sprite per line: easy to read and to compare between builds.
std::string Readable(const Json& def) {
    std::string out = "{\n";
    bool first = true;
    for (auto& [key, value] : def.items()) {
        out += first ? "" : ",\n";
        first = false;
        out += "  " + Json(key).dump() + ": ";
        if (!value.is_array()) {
            out += value.dump();
            continue;
        }
        out += "[\n";
        for (std::size_t i = 0; i < value.size(); ++i)
            out += "    " + value[i].dump() + (i + 1 < value.size() ? ",\n" : "\n");
        out += "  ]";
    }
    return out + "\n}\n";
}

void Build(const Options& o) {
    std::vector<fs::path> files = o.files;
    if (files.empty())
        for (auto& e : fs::directory_iterator(o.source))
            if (e.is_regular_file()) files.push_back(e.path());
    std::vector<fs::path> svgs, sidecars;
    for (auto& f : files) {
        if (f.extension() == ".svg")
            svgs.push_back(f);
        else if (f.extension() == ".json")
            sidecars.push_back(f);
        else if (!o.files.empty())
            throw Fail(f.string() + ": neither a picture (.svg) nor a side-car (.json)");
    }
    std::sort(svgs.begin(), svgs.end());
    if (svgs.empty()) throw Fail("collection " + o.collection + ": no .svg pictures");
    for (auto& j : sidecars) {
        bool used = std::any_of(svgs.begin(), svgs.end(), [&](const fs::path& svg) {
            std::string stem = svg.stem().string();
            return svg.parent_path() == j.parent_path() &&
                   stem.substr(0, stem.find('.')) == j.stem().string();
        });
        if (!used) throw Fail(j.string() + ": no picture of that name beside it");
    }

    std::vector<SpriteSource> sprites;
    for (auto& svg : svgs) {
        SpriteSource s = Describe(svg, sidecars);
        for (auto& other : sprites)
            if (other.name == s.name) throw Fail(svg.string() + ": a second sprite named \"" + s.name + "\"");
        sprites.push_back(std::move(s));
    }

    for (const ArtSet& set : kArtSets) {
        std::vector<Picture> pictures;
        for (auto& s : sprites) {
            double zoom = set.scale;
            if (set.scale > 1) {
                if (s.maxScale > 0) zoom = std::min(zoom, s.maxScale);
                // A picture that would not fit the largest atlas is drawn with fewer pixels per unit.
                const int room = atlas::kMaxAtlasSide - 2 * o.padding;
                const int longest = std::max(s.width, s.height);
                if (longest * zoom > room) {
                    zoom = std::floor(double(room) / longest * 1000) / 1000;
                    std::printf(
                        "atlas: %s/%s: %s is %dx%d units, too big for a %d-pixel atlas at %dx; drawn at "
                        "%.3fx\n",
                        set.name, o.collection.c_str(), s.name.c_str(), s.width, s.height,
                        atlas::kMaxAtlasSide, set.scale, zoom);
                }
            }
            Picture p = Rasterize(o, s, set, zoom);
            if (set.scale == 1) {
                s.width = p.width;
                s.height = p.height;
                if (s.borders) {
                    auto [l, b, r, t] = *s.borders;
                    if (l + r > s.width || b + t > s.height)
                        throw Fail(s.svg.string() + ": slice borders are wider than the picture");
                }
            }
            BleedColour(p);
            pictures.push_back(std::move(p));
        }
        int atlasW = 0, atlasH = 0;
        std::vector<atlas::Size> sizes;
        for (const Picture& p : pictures) sizes.push_back({p.width, p.height});
        std::string packError;
        std::vector<atlas::Placement> at = atlas::Pack(sizes, o.padding, atlasW, atlasH, &packError);
        if (at.empty()) throw Fail("collection " + o.collection + " (" + set.name + "): " + packError);
        std::vector<unsigned char> sheet(std::size_t(atlasW) * std::size_t(atlasH) * 4, 0);
        for (std::size_t i = 0; i < pictures.size(); ++i)
            Blit(sheet, atlasW, atlasH, pictures[i], at[i], o.padding);

        Json def;
        def["collection"] = o.collection;
        def["artSet"] = set.name;
        def["texture"] = o.collection + ".png";
        def["width"] = atlasW;
        def["height"] = atlasH;
        def["texelsPerUnit"] = set.scale;
        if (o.whenShown) def["loadWhenShown"] = true;
        Json list = Json::array();
        for (std::size_t i = 0; i < sprites.size(); ++i) {
            const SpriteSource& s = sprites[i];
            Json j;
            j["name"] = s.name;
            j["rect"] = {at[i].x, at[i].y, pictures[i].width, pictures[i].height};
            j["size"] = {s.width, s.height};
            j["pivot"] = {s.pivot[0], s.pivot[1]};
            if (s.borders)
                j["borders"] = {(*s.borders)[0], (*s.borders)[1], (*s.borders)[2], (*s.borders)[3]};
            list.push_back(std::move(j));
        }
        def["sprites"] = std::move(list);

        fs::path dir = o.out / set.name;
        WriteAtomically(dir / (o.collection + ".png"), EncodePng(sheet, atlasW, atlasH));
        WriteAtomically(dir / (o.collection + ".json"), Readable(def));
        // What the atlas costs once decoded, in memory and on the GPU: the figure that matters on a tablet.
        std::printf("atlas: %s/%s: %zu sprites in %dx%d, %.1f MB decoded\n", set.name, o.collection.c_str(),
                    sprites.size(), atlasW, atlasH, double(atlasW) * atlasH * 4 / (1024.0 * 1024.0));
    }
}

}  // namespace

int main(int argc, char** argv) {
    try {
        Build(ParseArgs(argc, argv));
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "atlas: %s\n", e.what());
        return 1;
    }
}
