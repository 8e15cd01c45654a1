#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "engine/core/file.h"
#include "engine/core/pak.h"
#include "file_test_helpers.h"
#include "text_helpers.h"

// One file of a test pak: its path inside the pak and its bytes.
struct PakFileSpec {
  const char16_t* path;
  std::string bytes;
};

// Writes a pak of those files with the engine's writer; true when it was written.
inline bool WriteTestPak(const std::string& file, std::initializer_list<PakFileSpec> files,
                         OE::Secure* cipher = nullptr) {
  OE::Memb<OE::PakFileUpdate> records(32);
  for (const PakFileSpec& s : files) {
    OE::PakFileUpdate& r = *records.addNew();
    r.name = s.path;
    r.modified.year = 2024;
    r.modified.month = 5;
    r.modified.day = 17;
    r.data.openGrowingMemory(64);
    r.data.put(s.bytes.data(), OE::Int(s.bytes.size()));
  }
  OE::Pak pak;
  bool written = false;
  pak.create(records, EngineName(file), 0, cipher, &written);
  return written;
}

// The whole of a stream from its current position, as text.
inline std::string ReadAll(OE::File& f) {
  std::string s(f.left(), '\0');
  if (!s.empty()) f.getUpTo(s.data(), OE::Int(s.size()));
  return s;
}

// The bytes of a pak entry opened by name through the registry and the disk.
inline std::string OpenAndRead(const OE::Char* name) {
  OE::File f;
  if (!f.openRead(name)) return "<not found>";
  return ReadAll(f);
}

// The names of a registry node's children, in order.
inline std::vector<std::u16string> ChildNames(const OE::PakRegistry& r, const OE::PakNode& n) {
  std::vector<std::u16string> names;
  for (OE::UInt i = 0; i < n.children; i++) names.push_back(U(r.nodes[OE::Int(n.firstChild + i)].entry->name));
  return names;
}

// Little-endian pieces of hand-made paks (the older forms the engine only reads).
struct ByteWriter {
  std::vector<OE::Byte> bytes;
  ByteWriter& u8(OE::UInt v) {
    bytes.push_back(OE::Byte(v));
    return *this;
  }
  ByteWriter& u32(OE::UInt v) {
    for (int i = 0; i < 4; i++) bytes.push_back(OE::Byte(v >> (8 * i)));
    return *this;
  }
  ByteWriter& text16(const std::u16string& t) {
    for (char16_t c : t) u8(c & 0xFF).u8(c >> 8);
    return *this;
  }
  ByteWriter& raw(const std::string& s) {
    bytes.insert(bytes.end(), s.begin(), s.end());
    return *this;
  }
  ByteWriter& zeros(size_t n) {
    bytes.insert(bytes.end(), n, 0);
    return *this;
  }
};
