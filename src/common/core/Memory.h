// How the process hands memory back to the system. Pictures and sounds are big blocks that come and go
// with scenes; without this the C library keeps freed ones for reuse, and a tablet sees a game that only
// ever grows.
#pragma once

namespace nf {

// Big blocks (pictures, sound, meshes) are taken from the system on their own and handed straight back
// when freed. Once, before the game loads anything.
void TuneMemoryForScenes();
// Hands freed memory back to the system: after a scene change, when a scene's assets have gone.
void ReturnFreedMemory();

}  // namespace nf
