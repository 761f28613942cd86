#include "platform/MemoryReuse.h"

#include <cstdlib> // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace MemoryReuse {

void keepFreedBlocks()
{
#if defined(__GLIBC__)
    // Setting either limit also stops glibc from moving them on its own.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
}

} // namespace MemoryReuse
