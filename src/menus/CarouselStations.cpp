#include "menus/CarouselStations.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <sstream>
#include <unordered_map>

#include "common/core/Assets.h"
#include "common/core/GameObject.h"
#include "common/core/Log.h"
#include "common/core/Registry.h"
#include "common/core/SceneFile.h"
#include "common/core/World.h"
#include "common/render/MeshRenderer.h"
#include "menus/Carousel.h"
#include "menus/PreviewCarousel.h"

namespace nf {

static const ComponentRegistration<CarouselStations> kCarouselStations(
    "CarouselStations", [](TypeBuilder<CarouselStations>& t) {
        t.Custom("level", [](Component& c, const nlohmann::json& j, FieldReader&) {
            if (!j.is_number_integer() || j.get<int>() < 1 || j.get<int>() > 8)
                FieldReader::Fail("expected a level number 1..8, got " + j.dump());
            static_cast<CarouselStations&>(c).level = j.get<int>();
        });
        t.EnumField("kind", &CarouselStations::kind, {"Carousel", "Preview"});
        t.Field("radius", &CarouselStations::radius);
        t.Field("modelSize", &CarouselStations::modelSize);
        t.Field("netSize", &CarouselStations::netSize);
        t.Field("netLean", &CarouselStations::netLean);
        t.Field("netSpacing", &CarouselStations::netSpacing);
        t.Field("modelTurn", &CarouselStations::modelTurn);
    });

namespace {

struct Box {
    Vec3 min{std::numeric_limits<float>::max()};
    Vec3 max{std::numeric_limits<float>::lowest()};
    bool empty() const { return min.x > max.x; }
    void Add(const Vec3& p) {
        min = glm::min(min, p);
        max = glm::max(max, p);
    }
};

// Everything drawn under `node`, in the space of `frame`.
Box BoundsIn(GameObject& node, const Transform& frame) {
    Box box;
    const Mat4 toFrame = frame.worldToLocalMatrix();
    for (Renderer* r : node.GetComponentsInChildren<Renderer>(true)) {
        const Mesh* m = r->mesh();
        if (!m || m->positions.empty()) continue;
        const Mat4 toLocal = toFrame * r->transform().localToWorldMatrix();
        for (int corner = 0; corner < 8; ++corner) {
            Vec3 p{corner & 1 ? m->boundsMax.x : m->boundsMin.x, corner & 2 ? m->boundsMax.y : m->boundsMin.y,
                   corner & 4 ? m->boundsMax.z : m->boundsMin.z};
            box.Add(Vec3(toLocal * Vec4(p, 1)));
        }
    }
    return box;
}

// Scales and moves `node` (a child of its station) so that what it draws fits `size` across, stands
// on the station's floor and is centred on the station's axis.
void FitOnStation(GameObject& node, float size) {
    Transform& station = *node.transform().parent();
    Box box = BoundsIn(node, station);
    if (box.empty()) return;
    const Vec3 extent = box.max - box.min;
    const float largest = std::max({extent.x, extent.y, extent.z});
    if (largest <= 1e-5f) return;
    const float k = size / largest;
    Transform& t = node.transform();
    t.setLocalScale(t.localScale() * k);
    box = BoundsIn(node, station);
    const Vec3 centre = (box.min + box.max) * 0.5f;
    t.setLocalPosition(t.localPosition() - Vec3(centre.x, box.min.y, centre.z));
}

void MarkShapesOpen(nlohmann::json& objects) {
    for (auto& o : objects) {
        if (!o.is_object()) continue;
        if (o.contains("components") && o["components"].is_array())
            for (auto& c : o["components"])
                if (c.is_object() && c.value("type", "") == "Shape") c["startUnfolded"] = true;
        if (o.contains("children") && o["children"].is_array()) MarkShapesOpen(o["children"]);
    }
}

std::string ReadFile(const std::string& path, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    ok = bool(in);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The finished building of each puzzle scene file, read once for both rings of a level's carousel scene
// and kept for the screen's later visits (a few kilobytes each) while the file stays as it was. The
// sub-level select has them read on the loading worker before its carousel scene comes in; a read under
// way there is waited for, one never started is done where it is asked for.
class PuzzleBuildings {
  public:
    struct Read {
        nlohmann::json shapes;  // null when the file could not be used
        std::string error;
    };

    static PuzzleBuildings& Shared() {
        static PuzzleBuildings buildings;
        return buildings;
    }

    std::shared_ptr<const Read> Get(const std::string& path) {
        const FileStamp stamp = FileStamp::Of(path);
        std::promise<std::shared_ptr<const Read>> reading;
        std::shared_future<std::shared_ptr<const Read>> read;
        bool mine = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            auto it = entries_.find(path);
            if (it != entries_.end() && stamp.known && it->second.stamp == stamp) {
                read = it->second.read;
            } else {
                read = reading.get_future().share();
                entries_[path] = {stamp, read};
                mine = true;
            }
        }
        if (mine) {
            auto made = std::make_shared<Read>();
            bool ok = false;
            const std::string text = ReadFile(path, ok);
            made->shapes = ok ? CarouselStations::PreviewShapes(text, path, made->error) : nlohmann::json();
            if (!ok) made->error = path + " cannot be read";
            reading.set_value(std::move(made));
        }
        return read.get();  // waits for a read under way on the worker
    }

  private:
    struct Entry {
        FileStamp stamp;
        std::shared_future<std::shared_ptr<const Read>> read;
    };
    std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
};

}  // namespace

void CarouselStations::ReadAhead(World& world, int level) {
    std::vector<std::string> paths;
    for (int i = 1; i <= Carousel::kStations; ++i) {
        const std::string path =
            world.scenes().FindSceneFile("Level " + std::to_string(level) + "-" + std::to_string(i));
        if (!path.empty()) paths.push_back(path);
    }
    RunAhead([paths] {
        for (const std::string& path : paths) PuzzleBuildings::Shared().Get(path);
    });
}

nlohmann::json CarouselStations::PreviewShapes(const std::string& sceneText, const std::string& file,
                                               std::string& error) {
    nlohmann::json scene;
    try {
        scene = nlohmann::json::parse(sceneText, nullptr, true, true);
    } catch (const nlohmann::json::exception& e) {
        error = file + " is not valid JSON: " + e.what();
        return nullptr;
    }
    if (!scene.is_object() || !scene.contains("objects") || !scene["objects"].is_array()) {
        error = file + ": expected an object with a list \"objects\"";
        return nullptr;
    }
    for (const auto& o : scene["objects"]) {
        if (!o.is_object() || o.value("name", "") != "Preview") continue;
        if (!o.contains("children") || !o["children"].is_array() || o["children"].empty()) {
            error = file + ": the object \"Preview\" has no shapes (\"children\")";
            return nullptr;
        }
        return o["children"];
    }
    error = file + ": no object \"Preview\" with the finished building";
    return nullptr;
}

Vec3 CarouselStations::StationPosition(float ringDegrees, float r) {
    // The front of the ring is the side nearest the camera (-z); the ring's turn brings the station there.
    return glm::angleAxis(-ringDegrees * kDegToRad, Vec3(0, 1, 0)) * Vec3(0, 0, -r);
}

void CarouselStations::Awake() {
    GameObject* ring = &gameObject();
    if (kind == StationKind::Preview) {
        auto* preview = GetComponent<PreviewCarousel>();
        GameObject* holder = preview ? preview->holder.get() : nullptr;
        if (!holder)
            if (Transform* h = transform().Find("Holder")) holder = &h->gameObject();
        if (!holder) {
            log::Error("CarouselStations " + gameObject().path() +
                       ": a preview ring needs a child \"Holder\"");
            return;
        }
        ring = holder;
    }
    auto* carousel = kind == StationKind::Carousel ? GetComponent<Carousel>() : nullptr;
    if (carousel) {
        carousel->levelIndex = level - 1;
        carousel->folded.assign(Carousel::kStations, {});
        carousel->unfolded.assign(Carousel::kStations, {});
    }
    for (int i = 0; i < Carousel::kStations; ++i) {
        // The carousel turns forwards to bring a station in front; the preview holder turns backwards.
        const float degrees =
            kind == StationKind::Carousel ? Carousel::StationAngle(i) : PreviewCarousel::ModelAngle(i);
        BuildStation(i, ring, degrees);
        if (carousel) {
            carousel->folded[std::size_t(i)] = models_[i];
            carousel->unfolded[std::size_t(i)] = nets_[i];
        }
    }
    // Laid out, and only the net or the model of each shown, before anything draws them: the nets lie
    // open (or closed) once they have woken, which they did as they were made, and a frame drawn before
    // this would show every puzzle twice, at its full size, on top of the others.
    Arrange();
    if (carousel) carousel->ToggleNets();
}

GameObject* CarouselStations::BuildStation(int index, GameObject* ring, float ringDegrees) {
    const std::string scene = "Level " + std::to_string(level) + "-" + std::to_string(index + 1);
    const std::string where =
        "Level " + std::to_string(level) + " Select, station " + std::to_string(index + 1);
    const std::string path = world().scenes().FindSceneFile(scene);
    if (path.empty()) {
        log::Warning(where + ": the puzzle scene \"" + scene + "\" is missing; the station stays empty");
        return nullptr;
    }
    const std::shared_ptr<const PuzzleBuildings::Read> read = PuzzleBuildings::Shared().Get(path);
    const nlohmann::json& shapes = read->shapes;
    if (shapes.is_null()) {
        log::Warning(where + ": " + read->error + "; the station stays empty");
        return nullptr;
    }

    GameObject* station = world().CreateObject("Station " + std::to_string(index + 1), ring);
    station->transform().setLocalPosition(StationPosition(ringDegrees, radius));
    station->transform().setLocalRotation(glm::angleAxis(-ringDegrees * kDegToRad, Vec3(0, 1, 0)));
    if (kind == StationKind::Carousel)
        station->transform().setLocalRotation(glm::inverse(transform().localRotation()));

    GameObject* model = world().CreateObject("Model", station);
    SceneLoadReport made = InstantiateJson(world(), shapes, model, path);
    for (const std::string& e : made.errors) log::Warning(where + ": " + e);
    models_[index] = model;

    if (kind == StationKind::Carousel) {
        nlohmann::json open = shapes;
        MarkShapesOpen(open);
        GameObject* net = world().CreateObject("Net", station);
        made = InstantiateJson(world(), open, net, path);
        for (const std::string& e : made.errors) log::Warning(where + ": " + e);
        nets_[index] = net;
    }
    station->SetLayerRecursively(gameObject().layer());
    stations_[index] = station;
    return station;
}

void CarouselStations::Update() {
    if (kind != StationKind::Carousel) return;
    const Quat facing = glm::inverse(transform().localRotation());
    for (auto& s : stations_)
        if (GameObject* station = s.get()) station->transform().setLocalRotation(facing);
}

void CarouselStations::Arrange() {
    for (int i = 0; i < Carousel::kStations; ++i) {
        if (GameObject* model = models_[i].get()) {
            model->transform().setLocalRotation(glm::angleAxis(modelTurn * kDegToRad, Vec3(0, 1, 0)));
            FitOnStation(*model, modelSize);
        }
        GameObject* net = nets_[i].get();
        if (!net) continue;
        // Side by side along x, each on the floor, in the building's order.
        float x = 0;
        for (Transform* child : net->transform().children()) {
            Transform& t = *child;
            t.setLocalPosition(Vec3(0, 0, 0));
            t.setLocalRotation(kIdentityRotation);
            Box b = BoundsIn(child->gameObject(), net->transform());
            if (b.empty()) continue;
            t.setLocalPosition(Vec3(x - b.min.x, -b.min.y, -(b.min.z + b.max.z) * 0.5f));
            x += (b.max.x - b.min.x) + netSpacing;
        }
        // Stood up facing out of the ring, like a card on an easel.
        net->transform().setLocalRotation(glm::angleAxis(-netLean * kDegToRad, Vec3(1, 0, 0)));
        FitOnStation(*net, netSize);
        for (Renderer* r : net->GetComponentsInChildren<Renderer>(true))
            for (auto& m : r->materials)
                if (m) m->transparent = true;
    }
}

}  // namespace nf
