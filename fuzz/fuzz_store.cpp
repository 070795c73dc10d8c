// The progress store: any bytes on disk are read, damaged files are moved aside, and the store then
// writes and reads back a best time.
#include <fstream>

#include "FuzzSupport.h"
#include "common/store/KeyValueStore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    nf::fuzz::QuietLog();
    const auto dir = nf::fuzz::ScratchFolder("store");
    const std::string path = (dir / "progress.store").string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    {
        nf::KeyValueStore store(path);
        (void)store.GetInt("Level 0-0Time", -1);
        store.SetInt("Level 7-4Time", 42);
    }
    nf::KeyValueStore again(path);
    if (again.GetInt("Level 7-4Time", -1) != 42) __builtin_trap();  // a write that did not stick
    return 0;
}
