#include "common/core/Memory.h"

#include <cstdlib>  // says which C library this is
#if defined(__GLIBC__) || defined(__ANDROID__)
#include <malloc.h>
#endif

namespace nf {

void TuneMemoryForScenes() {
#if defined(__GLIBC__)
    // The C library's threshold for a block of its own starts at 128 KB but rises to the size of each such
    // block freed, so after the first scene change a whole atlas or clip lands in the shared heap, where
    // freeing it gives nothing back. A fixed threshold keeps big blocks on their own.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

void ReturnFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#elif defined(__ANDROID__) && defined(M_PURGE)
    // Bionic's allocator keeps freed pages for reuse too; this asks it to give them back (Android 9 on).
    mallopt(M_PURGE, 0);
#endif
}

}  // namespace nf
