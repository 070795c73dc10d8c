// Input scripts: parsed, then played into the input builder frame by frame as the game would.
#include "FuzzSupport.h"
#include "common/app/InputScript.h"
#include "common/input/Input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    nf::fuzz::QuietLog();
    nf::InputScript script;
    std::string error;
    if (!nf::InputScript::Parse(std::string(nf::fuzz::AsText(data, size)), "fuzz.txt", script, error))
        return 0;
    nf::InputBuilder builder;
    nf::Input input;
    // Frame numbers can be huge; play the first few hundred frames and then everything left at once.
    for (long frame = 0; frame < 300 && !script.finished(); ++frame) {
        script.Feed(frame, builder);
        builder.BuildFrame(input);
        if (input.touchCount() > 0) (void)nf::Pointer::Position(input);
    }
    script.Feed(script.lastFrame(), builder);
    builder.BuildFrame(input);
    builder.ReleaseAll();
    builder.BuildFrame(input);
    return 0;
}
