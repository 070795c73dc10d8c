// The cost of one frame of the runtime (update, routines, tweens; no drawing) for a scene of 1,000
// objects, each with a few components, a running routine and a looping tween.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "common/core/Log.h"
#include "common/core/Registry.h"
#include "common/core/World.h"
#include "common/tween/Tween.h"

namespace nf {
namespace {

// Turns a little every frame, like a prop.
class Spinner : public Component {
  protected:
    void Update() override { transform().Rotate({0, 1, 0}, 30.0f * world().time().deltaTime); }
};

// Counts, and every so often pings a neighbour by message.
class Pulser : public Component {
  public:
    Ref<GameObject> neighbour;
    int pings = 0;
    void Ping() { ++pings; }

  protected:
    void Start() override { StartRoutine("Pulse", Pulse()); }
    Routine Pulse() {
        for (;;) {
            co_await Wait(0.25f);
            SendMessage(neighbour.get(), "Ping");
            co_await NextFrame();
        }
    }
};

const ComponentRegistration<Pulser> kPulser("BenchPulser",
                                            [](TypeBuilder<Pulser>& t) { t.Message("Ping", &Pulser::Ping); });

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace
}  // namespace nf

int main() {
    using namespace nf;
    log::SetMinimumLevel(log::Level::Warning);
    World world;
    world.time().fixedStep = 1.0f / 60.0f;
    world.scenes().CreateScene("bench");
    constexpr int kObjects = 1000;
    std::vector<GameObject*> objects;
    for (int i = 0; i < kObjects; ++i) {
        GameObject* parent = (i % 10 == 0 || objects.empty()) ? nullptr : objects[std::size_t(i - 1)];
        GameObject* g = world.CreateObject("Object " + std::to_string(i), parent);
        g->AddComponent<Spinner>();
        g->AddComponent<Pulser>();
        objects.push_back(g);
    }
    for (int i = 0; i < kObjects; ++i) {
        objects[std::size_t(i)]->GetComponent<Pulser>()->neighbour = objects[std::size_t((i + 1) % kObjects)];
        Tween::MoveBy(objects[std::size_t(i)], {0, 0.5f, 0}, 0.5f + 0.001f * float(i))
            .Loop(LoopType::PingPong);
        Tween::ScaleTo(objects[std::size_t(i)], {1.2f, 1.2f, 1.2f}, 0.7f).Loop(LoopType::Loop);
    }
    for (int i = 0; i < 60; ++i) world.Frame(0);  // warm up: everything started, routines waiting

    std::vector<double> samples;
    for (int i = 0; i < 600; ++i) {
        auto start = std::chrono::steady_clock::now();
        world.Frame(0);
        samples.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(samples.begin(), samples.end());
    std::printf("frame of %d objects (2 components, 1 routine, 2 looping tweens each), 600 frames:\n",
                kObjects);
    std::printf("  median %.1f us   90th percentile %.1f us   worst %.1f us\n", Median(samples),
                samples[samples.size() * 9 / 10], samples.back());
    std::printf("  live tweens %d, running routines %d\n", world.Service<TweenManager>().count(),
                int(objects.size()));
    return 0;
}
