/*
 * Runs the LZMA SDK decoder on a complete body, with malloc and free behind its allocator, and
 * accepts the result only if the status, output size and consumed input all match.
 */
#include "lzma_reference.h"

#include <cstdlib>

#include <lzma/LzmaDec.h>

namespace {

void* RefAlloc(void*, size_t size) { return std::malloc(size); }
void RefFree(void*, void* p) { std::free(p); }
ISzAlloc RefAllocator = {RefAlloc, RefFree};

}  // namespace

bool ReferenceLzmaDecode(const std::vector<std::uint8_t>& body, std::size_t rawSize,
                         std::vector<std::uint8_t>& out) {
  if (body.size() < LZMA_PROPS_SIZE) return false;
  out.assign(rawSize + 1, 0);  // one spare byte: more output than expected shows
  SizeT outLen = out.size();
  SizeT inLen = body.size() - LZMA_PROPS_SIZE;
  ELzmaStatus status;
  // Both lengths go in as available sizes and come back as bytes written and bytes read.
  SRes res = LzmaDecode(out.data(), &outLen, body.data() + LZMA_PROPS_SIZE, &inLen, body.data(),
                        LZMA_PROPS_SIZE, LZMA_FINISH_ANY, &status, &RefAllocator);
  out.resize(outLen);
  return res == SZ_OK && status == LZMA_STATUS_FINISHED_WITH_MARK && outLen == rawSize &&
         inLen == body.size() - LZMA_PROPS_SIZE;
}
