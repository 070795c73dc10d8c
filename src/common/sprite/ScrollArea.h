// A window onto taller content (credits, long help texts) that the child drags up and down. The content is
// a child node whose authored position is the top; dragging moves it up by at most its height less the
// window's.
#pragma once

#include "common/core/Component.h"
#include "common/core/Lifetime.h"
#include "common/sprite/Anchor.h"

namespace nf {

class GameObject;

class ScrollArea : public Component {
  public:
    Ref<GameObject> content;  // null: the first child
    Vec2 areaSize{400, 300};  // the window, centred on the node, units; drags start inside it
    float contentHeight = 0;  // units; 0: measured from the renderers under the content

    // Back to the top, at once.
    void ResetToTop();
    // How far the content is scrolled down from the top, units (0 at the top).
    float scrollOffset() const { return offset_; }
    void SetScrollOffset(float offset);
    float maxScroll() const;
    bool dragging() const { return dragging_; }
    Rect2 AreaRect() const { return {-areaSize * 0.5f, areaSize * 0.5f}; }

  protected:
    void Start() override;
    void Update() override;

  private:
    GameObject* contentObject() const;
    float MeasuredHeight() const;
    void Place();
    float offset_ = 0;
    float topY_ = 0;
    bool haveTop_ = false;
    bool dragging_ = false;
    float lastY_ = 0;
};

}  // namespace nf
