#pragma once

// How the process's allocator treats large blocks.
namespace MemoryReuse {

// Keeps large freed blocks for the process's next ones instead of handing
// their pages back to the system. By default the C library maps every block
// of more than 128 KB fresh from the system and unmaps it when freed, and
// gives back the free top of its heap once it passes twice that (both limits
// rise as larger blocks come and go, but never far enough for a list's answer
// and its records). So each list loaded wrote its megabytes onto pages never
// touched, and the first touch of a page is a fault into the kernel: about
// 0.25 ms per megabyte on bare hardware and up to 4 ms per megabyte in
// virtual machines, a third of a large list's own time there. After this,
// blocks of up to 32 MB come from the heap and up to 64 MB of its free top
// is kept, so the next list reuses the last one's pages. Call it once, first
// thing in main(); it does nothing where the C library is not glibc.
void keepFreedBlocks();

} // namespace MemoryReuse
