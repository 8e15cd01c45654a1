/*
 * Builds the bytes of a file by chained calls: each appends one field to b and returns the builder
 * for the next. Numbers are copied as they lie in memory, so the result is little-endian only on a
 * little-endian machine. OpenBytes lets a File read such bytes.
 */
#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/core/file.h"
#include "engine/core/types.h"

// Little-endian file bytes built field by field.
struct Bytes {
  std::vector<OE::Byte> b;
  Bytes& raw(const void* p, size_t n) {
    b.insert(b.end(), static_cast<const OE::Byte*>(p), static_cast<const OE::Byte*>(p) + n);
    return *this;
  }
  Bytes& u8(OE::Byte v) { return raw(&v, 1); }
  Bytes& u16(OE::UShort v) { return raw(&v, 2); }
  Bytes& u32(OE::UInt v) { return raw(&v, 4); }
  Bytes& f32(float v) { return raw(&v, 4); }
  Bytes& vec(float x, float y, float z) { return f32(x).f32(y).f32(z); }
  // A longer name is cut at size, without a closing zero.
  Bytes& name(const char* s, size_t size) {
    std::vector<OE::Byte> n(size, 0);
    std::memcpy(n.data(), s, std::min(size, std::strlen(s)));
    return raw(n.data(), size);
  }
  Bytes& zeros(size_t n) { return raw(std::vector<OE::Byte>(n, 0).data(), n); }
};

// A read stream over the bytes (kept by the caller).
inline void OpenBytes(OE::File& f, const std::vector<OE::Byte>& bytes) {
  f.openMemory(bytes.data(), OE::Int(bytes.size()));
}
