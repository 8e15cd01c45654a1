#include "engine/core/lzma_codec.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstring>

#include <lzma/LzmaDec.h>
#include <lzma/LzmaEnc.h>

#include "engine/core/memory.h"

namespace OE {

namespace {

constexpr Int PROPS_SIZE = LZMA_PROPS_SIZE;  // 5
constexpr Int DECODE_BUFFER = 65536;

// The SDK's allocator entries over the engine's memory.
void* LzmaAllocFn(void*, size_t size) {
  if (size > 0xFFFFFFFFu) return nullptr;  // the SDK reports it as out of memory
  void* p = Alloc(size ? UInt(size) : 1u);
  // The match finder's hash and tree tables (tens of MiB) are read at random: large pages
  // spare most of the address translation misses.
  constexpr std::uintptr_t LARGE_PAGE = 2u << 20;
  if (size >= 4 * LARGE_PAGE) {
    std::uintptr_t from = (std::uintptr_t(p) + LARGE_PAGE - 1) & ~(LARGE_PAGE - 1);
    std::uintptr_t to = (std::uintptr_t(p) + size) & ~(LARGE_PAGE - 1);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
  }
  return p;
}

void LzmaFreeFn(void*, void* address) { FreeBlock(address); }

ISzAlloc LzmaAllocator = {LzmaAllocFn, LzmaFreeFn};

// The SDK's sequential streams; the SDK entry comes first so that its pointer is the record's.
struct LzmaInStream {
  ISeqInStream vt;
  void* user;
  LzmaReadFunc read;
};

struct LzmaOutStream {
  ISeqOutStream vt;
  void* user;
  LzmaWriteFunc write;
};

SRes LzmaReadFn(void* p, void* buffer, size_t* size) {
  LzmaInStream& s = *static_cast<LzmaInStream*>(p);
  Int want = *size > 0x7FFFFFFFu ? 0x7FFFFFFF : Int(*size);
  Int got = s.read(s.user, buffer, want);
  if (got < 0) {
    *size = 0;
    return SZ_ERROR_READ;
  }
  *size = size_t(got);
  return SZ_OK;
}

size_t LzmaWriteFn(void* p, const void* buffer, size_t size) {
  LzmaOutStream& s = *static_cast<LzmaOutStream*>(p);
  if (size > 0x7FFFFFFFu) return 0;
  return s.write(s.user, buffer, Int(size)) ? size : 0;
}

Int ClampLevel(Int level) { return level < 1 ? 0 : level > 9 ? 9 : level; }

SRes LzmaEncodeStream(LzmaInStream& in, LzmaOutStream& out, Int level, Bool multiThreaded) {
  CLzmaEncHandle enc = LzmaEnc_Create(&LzmaAllocator);
  if (!enc) return SZ_ERROR_MEM;
  CLzmaEncProps props;
  LzmaEncProps_Init(&props);
  props.level = level;
  props.writeEndMark = 1;
  // The SDK here has no two-thread match finder: a two-thread request runs on this thread
  // and writes the same stream.
  props.numThreads = multiThreaded ? 2 : 1;
  SRes res = LzmaEnc_SetProps(enc, &props);
  if (res == SZ_OK) {
    Byte header[PROPS_SIZE];
    SizeT headerSize = PROPS_SIZE;
    res = LzmaEnc_WriteProperties(enc, header, &headerSize);
    if (res == SZ_OK && out.vt.Write(&out.vt, header, headerSize) != headerSize)
      res = SZ_ERROR_WRITE;
  }
  if (res == SZ_OK) res = LzmaEnc_Encode(enc, &out.vt, &in.vt, nullptr, &LzmaAllocator, &LzmaAllocator);
  LzmaEnc_Destroy(enc, &LzmaAllocator, &LzmaAllocator);
  return res;
}

// The dictionary grows with the output, up to the size the stream's properties give, so a
// damaged property never asks for more memory than the data really needs. Before it has
// reached that size it has never wrapped: its bytes are the output from the start.
void GrowDictionary(CLzmaDec& dec) {
  SizeT full = dec.prop.dicSize;
  if (dec.dicBufSize >= full || dec.dicBufSize - dec.dicPos >= SizeT(DECODE_BUFFER)) return;
  SizeT n = dec.dicBufSize * 2;
  if (n < dec.dicPos + DECODE_BUFFER) n = dec.dicPos + DECODE_BUFFER;
  if (n > full) n = full;
  Byte* dic = static_cast<Byte*>(LzmaAllocFn(nullptr, n));
  if (dec.dicPos) std::memcpy(dic, dec.dic, dec.dicPos);
  FreeBlock(dec.dic);
  dec.dic = dic;
  dec.dicBufSize = n;
}

SRes LzmaDecodeLoop(CLzmaDec& dec, LzmaOutStream& out, LzmaInStream& in, Long size) {
  Bool hasSize = size != -1;
  ULong remaining = hasSize ? ULong(size) : 0;
  Byte inBuf[DECODE_BUFFER];
  Byte outBuf[DECODE_BUFFER];
  size_t inPos = 0, inSize = 0;
  LzmaDec_Init(&dec);
  for (;;) {
    if (inPos == inSize) {
      inSize = DECODE_BUFFER;
      SRes res = in.vt.Read(&in.vt, inBuf, &inSize);
      if (res != SZ_OK) return res;
      inPos = 0;
    }
    GrowDictionary(dec);
    SizeT inProcessed = inSize - inPos;
    SizeT outProcessed = DECODE_BUFFER;
    ELzmaFinishMode mode = LZMA_FINISH_ANY;
    if (hasSize && remaining < ULong(DECODE_BUFFER)) {
      outProcessed = SizeT(remaining);
      mode = LZMA_FINISH_END;
    }
    ELzmaStatus status;
    SRes res = LzmaDec_DecodeToBuf(&dec, outBuf, &outProcessed, inBuf + inPos, &inProcessed, mode,
                                   &status);
    inPos += inProcessed;
    remaining -= outProcessed;
    if (out.vt.Write(&out.vt, outBuf, outProcessed) != outProcessed) return SZ_ERROR_WRITE;
    if (res != SZ_OK || (hasSize && remaining == 0)) return res;
    if (inProcessed == 0 && outProcessed == 0) {
      if (hasSize || status != LZMA_STATUS_FINISHED_WITH_MARK) return SZ_ERROR_DATA;
      return SZ_OK;
    }
  }
}

SRes LzmaDecodeStream(LzmaInStream& in, LzmaOutStream& out, Long size) {
  Byte header[PROPS_SIZE];
  for (size_t got = 0; got < size_t(PROPS_SIZE);) {
    size_t n = size_t(PROPS_SIZE) - got;
    SRes res = in.vt.Read(&in.vt, header + got, &n);
    if (res != SZ_OK) return res;
    if (n == 0) return SZ_ERROR_INPUT_EOF;
    got += n;
  }
  CLzmaDec dec;
  LzmaDec_Construct(&dec);
  SRes res = LzmaDec_AllocateProbs(&dec, header, PROPS_SIZE, &LzmaAllocator);
  if (res != SZ_OK) return res;
  dec.dic = nullptr;
  dec.dicBufSize = 0;
  res = LzmaDecodeLoop(dec, out, in, size);
  FreeBlock(dec.dic);
  dec.dic = nullptr;
  LzmaDec_FreeProbs(&dec, &LzmaAllocator);
  return res;
}

}  // namespace

Bool LzmaCompress(void* src, void* dest, LzmaReadFunc read, LzmaWriteFunc write, Int level,
                  Bool multiThreaded) {
  LzmaInStream in = {{LzmaReadFn}, src, read};
  LzmaOutStream out = {{LzmaWriteFn}, dest, write};
  return LzmaEncodeStream(in, out, ClampLevel(level), multiThreaded) == SZ_OK;
}

Bool LzmaDecompress(void* src, void* dest, LzmaReadFunc read, LzmaWriteFunc write, Int size) {
  LzmaInStream in = {{LzmaReadFn}, src, read};
  LzmaOutStream out = {{LzmaWriteFn}, dest, write};
  return LzmaDecodeStream(in, out, size) == SZ_OK;
}

}  // namespace OE
