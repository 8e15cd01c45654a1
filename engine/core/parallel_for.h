#pragma once

#include "engine/core/array.h"
#include "engine/core/types.h"

namespace OE {

// Calls func once for every index 0..elms-1, spread over min(elms, threads) worker
// threads that each take the next free index under a lock; returns when all are done.
// One element, or one thread, runs on the calling thread; threads of 0 or less call
// nothing. Callers pass the number of cores as threads.
void ParallelFor(Int elms, void (*func)(Int i, void* user), void* user, Int threads);

// The same, telling each call which worker runs it and that worker's element of
// threadData: with several workers threadData gets one element per worker; on the calling
// thread one element is appended and every call gets thread 0 and that element.
void ParallelFor(Int elms, void (*func)(Int i, Int thread, void* threadData, void* user),
                 void* user, Int threads, _Memc<>& threadData);

// Over a block array of element pointers: each call gets the pointer stored at its index.
void ParallelFor(_Memb& elms, void (*func)(void* elm, void* user), void* user, Int threads);
void ParallelFor(_Memb& elms, void (*func)(void* elm, Int thread, void* threadData, void* user),
                 void* user, Int threads, _Memc<>& threadData);

}  // namespace OE
