// Net and solid files: parsed, and a net that parses is worked out into faces, hinges and meshes and
// posed flat, closed and half-way, as the net builder and the carousel do.
#include <vector>

#include "FuzzSupport.h"
#include "folding/net/NetDefinition.h"
#include "folding/net/NetModel.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    nf::fuzz::QuietLog();
    const std::string_view text = nf::fuzz::AsText(data, size);
    std::string error;
    (void)nf::ParseSolidDefinition(text, "fuzz-solid.json", &error);
    // A net names its solid; the shipped solids stand behind the names.
    nf::SolidLookup lookup = [](const std::string& name,
                                std::string* err) -> std::optional<nf::SolidDefinition> {
        if (name.empty() || name.find_first_of("/\\.") != std::string::npos) {
            if (err) *err = "no solid " + name;
            return std::nullopt;
        }
        return nf::LoadSolidFile(std::string(NETFOLD_ASSET_DIR) + "/nets/solids/" + name + ".json", err);
    };
    auto net = nf::ParseNetDefinition(text, "fuzz-net.json", lookup, &error);
    if (!net) return 0;
    auto model = nf::BuildNetModel(*net, &error);
    if (!model) return 0;
    (void)nf::NetFacePoses(*model);
    std::vector<float> flat = nf::NetFlatTurns(*model);
    for (float& t : flat) t *= 0.5f;
    (void)nf::NetFacePolygons(*model, flat);
    return 0;
}
