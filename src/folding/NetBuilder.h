// Turns a net's data (assets/nets/<name>.json) into scene nodes exactly as the folding code expects:
// a root, a "Base" child, every other face a node named "Fold-<angle>" under the face it hangs on
// (local z along the hinge, origin on the hinge, authored closed), each face drawn with an outside and
// a lighter inside material and picked through its own mesh collider on the folding layer, and a
// "Collider" child holding one convex collider of the closed solid.
// Scene files use it as the prefab source "net": { "prefab": "net:cube_cross", ... }.
#pragma once

#include <memory>
#include <string>

#include "common/core/Types.h"

namespace nf {

class GameObject;
class World;
struct NetModel;

// The physics layer of folding cameras and net faces unless a scene says otherwise.
constexpr int kFoldingLayer = 8;

// How dark the line round each face is: on it the face's colour is taken down by this part, so even a
// light grey face is ringed by a line that stands out from the light table.
constexpr float kNetOutline = 0.8f;

// The model of a named net, read once and kept; null with `error` set when it is missing or invalid.
std::shared_ptr<const NetModel> FindNetModel(const std::string& name, std::string& error);

// Builds the nodes of a net under `parent` (or at the scene root); returns the net's root object,
// named after the net.
GameObject* BuildNet(World& world, const NetModel& model, GameObject* parent, int layer = kFoldingLayer);

}  // namespace nf
