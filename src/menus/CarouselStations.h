// Fills a level's carousel (or its preview ring) from the level's own puzzle scenes, "Level N-1" to
// "Level N-5", so a puzzle is drawn in the menus exactly as it is built in play and adding or changing a
// puzzle needs no second copy. From each scene's "Preview" object (the finished building) it makes the
// station's model, and the same nets lying open, side by side and standing up like a card, for its net.
// A missing or broken puzzle scene is logged and leaves its station empty; the other stations still show.
// Uses: common (core, scene files, rendering), folding (nets are built by the scene loader), menus.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "common/core/Component.h"
#include "common/core/Lifetime.h"
#include "common/core/Types.h"

namespace nf {

class GameObject;
class World;

enum class StationKind {
    Carousel,  // nets and models round a Carousel on this object
    Preview,   // models only, round the holder of a PreviewCarousel on this object
};

class CarouselStations : public Component {
  public:
    int level = 1;  // 1..8, as in the scene names
    StationKind kind = StationKind::Carousel;
    float radius = 3.0f;       // from the ring's axis to each station
    float modelSize = 1.7f;    // the finished building fits a box this large
    float netSize = 2.3f;      // the open nets fit a card this wide and high
    float netLean = 70.0f;     // degrees the nets are stood up from lying flat
    float netSpacing = 0.25f;  // between the open nets of a building
    float modelTurn = 0.0f;    // degrees the finished models are turned, for a three-quarter view

    // The "Preview" children of a puzzle scene file's text, or null with `error` set.
    static nlohmann::json PreviewShapes(const std::string& sceneText, const std::string& file,
                                        std::string& error);
    // Has the finished buildings of the level's puzzles (1..8) read on the loading worker, for the level's
    // carousel scene to find when it comes in.
    static void ReadAhead(World& world, int level);
    // The station's place on a ring turned by `ringDegrees` to bring it to the front.
    static Vec3 StationPosition(float ringDegrees, float radius);

  protected:
    void Awake() override;
    // The carousel's stations keep facing the child while the ring turns, like seats on a wheel.
    void Update() override;

  private:
    GameObject* BuildStation(int index, GameObject* ring, float ringDegrees);
    // Sizes each station's model and nets to fit it, and stands the nets up.
    void Arrange();
    Ref<GameObject> models_[5];
    Ref<GameObject> nets_[5];
    Ref<GameObject> stations_[5];
};

}  // namespace nf
