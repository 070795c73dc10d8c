// The version label in a corner of the title screen. It stays hidden for children; a grown-up who knows
// the secret run of eight swipes on its swipe area switches on the debug mode (GameData::allowCheats)
// for the rest of the run, and the label shows.
#pragma once

#include <array>

#include "common/core/Component.h"
#include "common/core/Lifetime.h"

namespace nf {

class GameObject;
class Renderer;

enum class SwipeDirection { Down, Left, Right, Up };

class VersionNumber : public Component {
  public:
    // The secret gesture.
    static constexpr std::array<SwipeDirection, 8> kCheatSequence{
        SwipeDirection::Up,   SwipeDirection::Up,    SwipeDirection::Down, SwipeDirection::Down,
        SwipeDirection::Left, SwipeDirection::Right, SwipeDirection::Left, SwipeDirection::Right};

    Ref<Renderer> text;  // the label (a GuiText or TextMesh); null: the first renderer on this object
    Ref<GameObject> enableCheatArea;
    int cheatCounter = 0;

    void Show();
    void Down() { Swiped(SwipeDirection::Down); }
    void Left() { Swiped(SwipeDirection::Left); }
    void Right() { Swiped(SwipeDirection::Right); }
    void Up() { Swiped(SwipeDirection::Up); }

  protected:
    void Start() override;

  private:
    void Swiped(SwipeDirection direction);
    void SetTextShown(bool shown);
};

}  // namespace nf
