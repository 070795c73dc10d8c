/*
 * Turns JSON text into a SolidDefinition or a NetDefinition, or into one message that says which
 * file and which part of it is wrong. The loaders read a file and pass its text to a parser, which
 * checks the JSON piece by piece and copies each accepted piece into the result. A net first
 * obtains its solid, inline or through a lookup by name, because its base and tree refer to that
 * solid's faces. Failures travel as false or nullopt up to the caller, and a half-filled result is
 * never returned.
 */
#include "folding/net/NetDefinition.h"

#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "common/core/Assets.h"

namespace nf {
namespace {

using json = nlohmann::json;

// Reports the first problem met, prefixed with the file it is in.
struct Reader {
    // Held by reference, so a Reader must not outlive the file string it was made from; here each
    // one lives only for a single parse call.
    const std::string& file;
    std::string* error;

    // Always returns false, so a check can report and leave in one statement. The error pointer
    // may be null, and it is written only on failure, so a successful parse leaves the caller's
    // string as it was.
    bool Fail(const std::string& message) const {
        if (error) *error = file + ": " + message;
        return false;
    }
};

std::optional<json> ParseJson(std::string_view text, const Reader& r) {
    try {
        // Comments in the JSON are skipped. Exceptions stay on, because the message with line and
        // column is taken from them.
        return json::parse(text, nullptr, true, /*ignore_comments*/ true);
    } catch (const json::parse_error& e) {
        // what() reads "[json.exception.parse_error.101] parse error at line 3, column 7: ..."
        std::string what = e.what();
        if (auto p = what.find("] "); p != std::string::npos) what = what.substr(p + 2);
        r.Fail("bad JSON: " + what);
    } catch (const std::exception& e) {
        // Catches what is not a syntax error, such as a number too large for a double (1e999),
        // which the library reports with a different exception type.
        r.Fail(std::string("bad JSON: ") + e.what());
    }
    return std::nullopt;
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// Refuses keys outside the known list, so a misspelt optional key is reported rather than silently
// ignored. The value must already be known to be an object, since the iterators of other JSON
// types have no keys.
bool CheckKeys(const json& object, std::initializer_list<const char*> known, const std::string& where,
               const Reader& r) {
    for (auto it = object.begin(); it != object.end(); ++it) {
        bool ok = false;
        for (const char* k : known) ok = ok || it.key() == k;
        if (!ok) {
            std::string list;
            for (const char* k : known) list += std::string(list.empty() ? "" : ", ") + Quoted(k);
            return r.Fail("unknown key " + Quoted(it.key()) + " in " + where + " (expected " + list + ")");
        }
    }
    return true;
}

// Appends to out, which must start empty: the duplicate test and the minimum count both look at
// everything in it. On failure out may hold the indices read so far.
bool ReadIndexList(const json& j, std::size_t count, const std::string& where, std::vector<int>& out,
                   const Reader& r) {
    if (!j.is_array()) return r.Fail(where + " must be a list of vertex indices");
    for (std::size_t i = 0; i < j.size(); ++i) {
        const json& v = j[i];
        if (!v.is_number_integer()) return r.Fail(where + " must be a list of vertex indices");
        // Read as a wide integer and range-checked before it is narrowed to int. With 8 vertices,
        // 0 to 7 pass, while -1 and 8 are refused.
        auto index = v.get<long long>();
        if (index < 0 || std::size_t(index) >= count)
            return r.Fail(where + ": vertex " + std::to_string(index) + " does not exist (the solid has " +
                          std::to_string(count) + " vertices)");
        for (int earlier : out)
            if (earlier == index)
                return r.Fail(where + ": vertex " + std::to_string(index) + " is used twice");
        out.push_back(int(index));
    }
    if (out.size() < 3) return r.Fail(where + " needs at least 3 vertices");
    return true;
}

bool ReadSolid(const json& j, const Reader& r, SolidDefinition& solid) {
    if (!j.is_object()) return r.Fail("a solid must be an object with \"vertices\" and \"faces\"");
    if (!CheckKeys(j, {"name", "vertices", "faces"}, "the solid", r)) return false;
    // Each key is tested with contains before it is read, because operator[] on a const JSON
    // object must not be given a missing key.
    if (j.contains("name")) {
        if (!j["name"].is_string()) return r.Fail("the solid's \"name\" must be a string");
        solid.name = j["name"].get<std::string>();
    }
    if (!j.contains("vertices") || !j["vertices"].is_array())
        return r.Fail("the solid needs \"vertices\": a list of [x, y, z] points");
    const json& vertices = j["vertices"];
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const json& v = vertices[i];
        bool ok = v.is_array() && v.size() == 3;
        // Stops at the first bad coordinate. The size test comes first, so v[0] to v[2] exist
        // whenever they are read.
        for (std::size_t k = 0; ok && k < 3; ++k) ok = v[k].is_number() && std::isfinite(v[k].get<double>());
        if (!ok) return r.Fail("\"vertices\"[" + std::to_string(i) + "] must be a point [x, y, z]");
        solid.vertices.emplace_back(v[0].get<double>(), v[1].get<double>(), v[2].get<double>());
    }
    if (!j.contains("faces") || !j["faces"].is_array())
        return r.Fail("the solid needs \"faces\": a list of faces, each a list of vertex indices");
    const json& faces = j["faces"];
    std::map<std::string, int> names;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        const json& f = faces[i];
        std::string where = "face " + std::to_string(i);
        SolidFace face;
        // A face may be a bare index list or an object with a name and a list; this pointer lets
        // both forms share the check below without copying the JSON.
        const json* list = &f;
        if (f.is_object()) {
            if (!CheckKeys(f, {"name", "vertices"}, where, r)) return false;
            if (f.contains("name")) {
                if (!f["name"].is_string() || f["name"].get<std::string>().empty())
                    return r.Fail(where + ": \"name\" must be a non-empty string");
                face.name = f["name"].get<std::string>();
                where += " " + Quoted(face.name);
                // emplace keeps the earlier entry when the name is taken, so the message can point
                // to it: if faces 0 and 3 share a name, the error is raised at face 3 and mentions
                // face 0.
                auto [it, fresh] = names.emplace(face.name, int(i));
                if (!fresh)
                    return r.Fail(where + ": the name is also used by face " + std::to_string(it->second));
            }
            if (!f.contains("vertices")) return r.Fail(where + " has no \"vertices\"");
            list = &f["vertices"];
        }
        // The vertices must have been read by now, since their count is the limit for the indices.
        if (!ReadIndexList(*list, solid.vertices.size(), where, face.vertices, r)) return false;
        solid.faces.push_back(std::move(face));
    }
    // A tetrahedron, with 4 faces, is the smallest solid bounded by flat faces.
    if (solid.faces.size() < 4) return r.Fail("a closed solid needs at least 4 faces");
    return true;
}

// Accepts a face by index or by name and writes out only on success. The JSON type decides which:
// 2 is an index, but "2" is looked up as a name.
bool ResolveFace(const json& j, const SolidDefinition& solid, const std::string& where, int& out,
                 const Reader& r) {
    if (j.is_number_integer()) {
        auto index = j.get<long long>();
        if (index < 0 || std::size_t(index) >= solid.faces.size())
            return r.Fail(where + ": there is no face " + std::to_string(index) + " (the solid has " +
                          std::to_string(solid.faces.size()) + " faces)");
        out = int(index);
        return true;
    }
    if (j.is_string()) {
        const std::string name = j.get<std::string>();
        for (std::size_t i = 0; i < solid.faces.size(); ++i)
            if (solid.faces[i].name == name) {
                out = int(i);
                return true;
            }
        // Lists the names that would have worked, leaving out unnamed faces.
        std::string list;
        for (const SolidFace& f : solid.faces)
            if (!f.name.empty()) list += std::string(list.empty() ? "" : ", ") + f.name;
        return r.Fail(where + ": the solid has no face named " + Quoted(name) +
                      (list.empty() ? std::string(" (its faces have no names)") : " (faces: " + list + ")"));
    }
    return r.Fail(where + " must be a face name or index");
}

bool ReadFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    // An empty file sets the fail bit on s, not on in, so it counts as read and the JSON parser
    // then reports the empty text.
    s << in.rdbuf();
    if (in.bad()) return false;
    text = s.str();
    return true;
}

// Solid names become file names, so they may not reach outside the solids folder.
bool IsPlainName(const std::string& name) {
    if (name.empty()) return false;
    // The cast is needed because isalnum is undefined for negative values, which a plain char can
    // hold for non-ASCII bytes. Dots and slashes are refused, so "../x" fails at its first
    // character.
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
    return true;
}

}  // namespace

// Takes any index: one outside the solid, or a face without a name, gives just the number. A face
// 2 named Top gives: face 2 "Top".
std::string FaceLabel(const SolidDefinition& solid, int face) {
    std::string label = "face " + std::to_string(face);
    if (face >= 0 && std::size_t(face) < solid.faces.size() && !solid.faces[face].name.empty())
        label += " " + Quoted(solid.faces[face].name);
    return label;
}

std::optional<SolidDefinition> ParseSolidDefinition(std::string_view text, const std::string& file,
                                                    std::string* error) {
    Reader r{file, error};
    auto j = ParseJson(text, r);
    if (!j) return std::nullopt;
    SolidDefinition solid;
    solid.file = file;
    try {
        if (!ReadSolid(*j, r, solid)) return std::nullopt;
    } catch (const std::exception& e) {
        r.Fail(std::string("cannot read the solid: ") + e.what());
        return std::nullopt;
    }
    // The file name stands in for a missing or empty name: "solids/cube.json" gives "cube".
    if (solid.name.empty()) solid.name = std::filesystem::path(file).stem().string();
    return solid;
}

std::optional<NetDefinition> ParseNetDefinition(std::string_view text, const std::string& file,
                                                const SolidLookup& lookup, std::string* error) {
    Reader r{file, error};
    auto parsed = ParseJson(text, r);
    if (!parsed) return std::nullopt;
    const json& j = *parsed;
    NetDefinition net;
    net.file = file;
    try {
        if (!j.is_object()) {
            r.Fail("a net must be an object with \"solid\", \"base\" and \"tree\"");
            return std::nullopt;
        }
        if (!CheckKeys(j, {"name", "solid", "base", "tree"}, "the net", r)) return std::nullopt;
        if (j.contains("name")) {
            if (!j["name"].is_string() || j["name"].get<std::string>().empty()) {
                r.Fail("\"name\" must be a non-empty string");
                return std::nullopt;
            }
            net.name = j["name"].get<std::string>();
        } else {
            net.name = std::filesystem::path(file).stem().string();
        }

        if (!j.contains("solid")) {
            r.Fail("the net needs a \"solid\": the name of a solid file or the solid itself");
            return std::nullopt;
        }
        const json& solid = j["solid"];
        if (solid.is_string()) {
            const std::string name = solid.get<std::string>();
            // Checked before the lookup is called, so a lookup may build a file path from the
            // name.
            if (!IsPlainName(name)) {
                r.Fail("\"solid\" " + Quoted(name) + " must be a plain name (letters, digits, _ and -)");
                return std::nullopt;
            }
            if (!lookup) {
                r.Fail("no solid named " + Quoted(name) + " can be looked up here");
                return std::nullopt;
            }
            std::string why;
            auto found = lookup(name, &why);
            if (!found) {
                // The lookup's reason is placed behind the net's own prefix, so the message shows
                // both the net and the solid it asked for.
                r.Fail("solid " + Quoted(name) + ": " + why);
                return std::nullopt;
            }
            net.solid = std::move(*found);
        } else if (solid.is_object()) {
            // An inline solid belongs to the net's file, and takes the net's name when it has
            // none.
            net.solid.file = file;
            if (!ReadSolid(solid, r, net.solid)) return std::nullopt;
            if (net.solid.name.empty()) net.solid.name = net.name;
        } else {
            r.Fail("\"solid\" must be the name of a solid file or a solid object");
            return std::nullopt;
        }

        if (!j.contains("base")) {
            r.Fail("the net needs a \"base\": the face that lies on the ground");
            return std::nullopt;
        }
        if (!ResolveFace(j["base"], net.solid, "\"base\"", net.base, r)) return std::nullopt;

        if (!j.contains("tree") || !j["tree"].is_array()) {
            r.Fail("the net needs a \"tree\": a list of {\"face\": ..., \"parent\": ...}");
            return std::nullopt;
        }
        const json& tree = j["tree"];
        // Entries are resolved one at a time and keep their order in the file; they are not
        // compared with one another. An empty list passes.
        for (std::size_t i = 0; i < tree.size(); ++i) {
            const json& e = tree[i];
            std::string where = "tree entry " + std::to_string(i);
            // Runs before the test for missing keys, so a misspelt "parent" is reported as an
            // unknown key instead of a malformed entry. Entries that are not objects skip it and
            // fail in the next test.
            if (e.is_object() && !CheckKeys(e, {"face", "parent"}, where, r)) return std::nullopt;
            if (!e.is_object() || !e.contains("face") || !e.contains("parent")) {
                r.Fail(where + " must be an object {\"face\": ..., \"parent\": ...}");
                return std::nullopt;
            }
            NetHinge h;
            if (!ResolveFace(e["face"], net.solid, where + " \"face\"", h.face, r)) return std::nullopt;
            if (!ResolveFace(e["parent"], net.solid, where + " \"parent\"", h.parent, r)) return std::nullopt;
            net.tree.push_back(h);
        }
    } catch (const std::exception& e) {
        r.Fail(std::string("cannot read the net: ") + e.what());
        return std::nullopt;
    }
    return net;
}

std::optional<SolidDefinition> LoadSolidFile(const std::string& path, std::string* error) {
    std::string text;
    if (!ReadFile(path, text)) {
        if (error) *error = path + ": cannot be read";
        return std::nullopt;
    }
    return ParseSolidDefinition(text, path, error);
}

std::optional<NetDefinition> LoadNetFile(const std::string& path, std::string* error) {
    std::string text;
    if (!ReadFile(path, text)) {
        if (error) *error = path + ": cannot be read";
        return std::nullopt;
    }
    // Named solids are sought in a "solids" folder beside the net: "nets/a.json" naming "cube"
    // reads "nets/solids/cube.json".
    const std::filesystem::path folder = std::filesystem::path(path).parent_path() / "solids";
    SolidLookup lookup = [folder](const std::string& name,
                                  std::string* why) -> std::optional<SolidDefinition> {
        const std::string solidPath = (folder / (name + ".json")).string();
        // With an error code, a failing file query returns false instead of throwing, so it ends
        // in the same "no file" message.
        std::error_code ec;
        if (!std::filesystem::is_regular_file(solidPath, ec)) {
            if (why) *why = "no file " + solidPath;
            return std::nullopt;
        }
        std::string solidError;
        auto solid = LoadSolidFile(solidPath, &solidError);
        if (!solid && why) *why = solidError;
        return solid;
    };
    return ParseNetDefinition(text, path, lookup, error);
}

// A name that is not plain gives an empty string without any search.
std::string FindNetFile(const std::string& name) {
    if (!IsPlainName(name)) return {};
    return FindContentFile("nets/" + name + ".json");
}

}  // namespace nf
