/*
 * Helpers that let file tests compare the engine's file code with plain stdio: whole files are
 * written and read outside the engine, and a stream's content is copied out as a byte vector.
 * Pattern computes a byte from its index alone, so expected data can be rebuilt anywhere.
 */
#pragma once

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/file.h"
#include "engine/core/str.h"
#include "tests/support/temp_folder.h"

inline OE::Str EngineName(const std::string& utf8) { return OE::Str(reinterpret_cast<const OE::Char8*>(utf8.c_str())); }

inline void WriteBytes(const std::string& path, const std::vector<OE::Byte>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// A file that can't be opened gives an empty vector, the same result as an empty file.
inline std::vector<OE::Byte> ReadBytes(const std::string& path) {
  std::vector<OE::Byte> bytes;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    int c;
    while ((c = std::fgetc(f)) != EOF) bytes.push_back(OE::Byte(c));
    std::fclose(f);
  }
  return bytes;
}

// Everything from the start of a growing or memory stream, read without moving it.
inline std::vector<OE::Byte> Contents(OE::File& f) {
  OE::ULong keep = f.pos;
  f.seek(0);
  std::vector<OE::Byte> bytes(f.size);
  if (!bytes.empty()) f.getUpTo(bytes.data(), OE::Int(bytes.size()));
  f.seek(OE::Long(keep));
  return bytes;
}

// A repeatable byte pattern.
inline OE::Byte Pattern(OE::ULong i) { return OE::Byte((i * 131 + (i >> 9) * 7 + 3) & 0xFF); }
