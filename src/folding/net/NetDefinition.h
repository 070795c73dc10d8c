// Nets as designers write them: a closed solid (vertices and faces) and a face tree saying which face
// hangs on which. This is only the file format; NetModel checks the geometry and works out the hinges.
//
// A solid file (assets/nets/solids/<name>.json, comments allowed):
//   { "name": "cube",
//     "vertices": [[-0.5, 0, -0.5], [0.5, 0, -0.5], ...],
//     "faces": [ {"name": "bottom", "vertices": [0, 1, 2, 3]}, ... ] }
// A face is a list of vertex indices, or an object with an optional "name" and its "vertices". Each face
// goes round so that (v1 - v0) x (v2 - v0) points out of the solid: counter-clockwise by the right-hand
// rule, the winding of the built-in meshes.
//
// A net file (assets/nets/<name>.json):
//   { "name": "cube_cross", "solid": "cube", "base": "bottom",
//     "tree": [ {"face": "front", "parent": "bottom"}, ... ] }
// "solid" names a file in the solids/ folder beside the net, or is a solid object written inline. Faces
// are named by their "name" or by their index in the solid's face list. Every face except the base
// appears once as "face", hanging on a "parent" it shares an edge with.
#pragma once

#include <functional>
#include <glm/vec3.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nf {

struct SolidFace {
    std::string name;           // may be empty
    std::vector<int> vertices;  // indices into SolidDefinition::vertices
};

struct SolidDefinition {
    std::string name;
    std::string file;  // where it was read from, for messages (the net file for an inline solid)
    std::vector<glm::dvec3> vertices;
    std::vector<SolidFace> faces;
};

struct NetHinge {
    int face = -1;    // the face that turns
    int parent = -1;  // the face it hangs on
};

struct NetDefinition {
    std::string name;
    std::string file;
    SolidDefinition solid;
    int base = 0;
    std::vector<NetHinge> tree;  // in the order written
};

// `face 3 "top"`, or `face 3` for a face without a name; used in every message about a face.
std::string FaceLabel(const SolidDefinition& solid, int face);

// Finds a solid by the name a net gives; null with `error` set when there is none.
using SolidLookup =
    std::function<std::optional<SolidDefinition>(const std::string& name, std::string* error)>;

// The Parse functions check the format (types, indices, names); `file` is only used in messages.
// Errors start with the file's name; nothing is thrown.
std::optional<SolidDefinition> ParseSolidDefinition(std::string_view text, const std::string& file,
                                                    std::string* error);
std::optional<NetDefinition> ParseNetDefinition(std::string_view text, const std::string& file,
                                                const SolidLookup& lookup, std::string* error);

// Reads a net file; a solid named by the net is read from "solids/<name>.json" beside it.
std::optional<SolidDefinition> LoadSolidFile(const std::string& path, std::string* error);
std::optional<NetDefinition> LoadNetFile(const std::string& path, std::string* error);
// The file of the net called `name` ("nets/<name>.json") in the content folders, or empty.
std::string FindNetFile(const std::string& name);

}  // namespace nf
