// A flip-book: the pictures of `frames` shown one after another, `frameTime` each, round and round. It
// shows them on a GuiTexture on the same object, or else on a 2D sprite there.
#pragma once

#include <string>
#include <vector>

#include "common/core/Component.h"

namespace nf {

class Static : public Component {
  public:
    std::vector<std::string> frames;  // sprite names in the picture's collection
    float frameTime = 0.05f;
    float currentFrameTime = 0;
    int currentFrameIndex = 0;

  protected:
    void Start() override;
    void Update() override;

  private:
    void ShowFrame();
};

}  // namespace nf
