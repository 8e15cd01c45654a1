#pragma once

// The process heap's settings for programs that allocate and free much memory.

namespace OS {

// Keeps freed heap memory for reuse instead of giving it back to the kernel, and grows the heap
// once by 512 MiB asking for large pages there, so that first touches of fresh memory fault
// 2 MiB at a time. Runs once per process; later calls do nothing.
void KeepFreedHeap();

}  // namespace OS
