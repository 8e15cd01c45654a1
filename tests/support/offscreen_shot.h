#pragma once

// Offscreen picture tests: a test draws into a render target of the offscreen device, reads
// it back and compares it with a reference PNG committed beside the test (picture.h: at most
// 3/255 per channel on at least 99.5 % of the pixels, and the differing pixels not clustered).
//
// The references are written only by `make references`: register the test in the folder's
// extra.cmake with
//   oe_reference_writer(${name} "Suite.TestName")
// and `make references` runs it with OE_WRITE_REFERENCES=1, in which MatchesReference writes
// the picture over the reference instead of comparing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "tests/support/picture.h"

namespace TestSupport {

struct Picture {
  int w = 0, h = 0;
  std::vector<uint8_t> rgba;  // rows top first

  const uint8_t* at(int x, int y) const { return &rgba[(size_t(y) * w + x) * 4]; }
};

// The pixels of an A8R8G8B8 or X8R8G8B8 surface (render target, back buffer or lockable
// surface) as RGBA; X8R8G8B8 reads as opaque. Empty on failure or another format.
inline Picture ReadPicture(IDirect3DSurface9* surface) {
  Picture p;
  D3DSURFACE_DESC desc;
  if (!surface || FAILED(surface->GetDesc(&desc))) return p;
  if (desc.Format != D3DFMT_A8R8G8B8 && desc.Format != D3DFMT_X8R8G8B8) return p;
  std::vector<uint8_t> bgra(size_t(desc.Width) * desc.Height * 4);
  if (D3D9GlReadSurface(surface, bgra.data(), bgra.size()) != bgra.size()) return p;
  p.w = int(desc.Width), p.h = int(desc.Height);
  p.rgba.resize(bgra.size());
  for (size_t i = 0; i < bgra.size(); i += 4) {
    p.rgba[i] = bgra[i + 2], p.rgba[i + 1] = bgra[i + 1], p.rgba[i + 2] = bgra[i];
    p.rgba[i + 3] = desc.Format == D3DFMT_X8R8G8B8 ? 255 : bgra[i + 3];
  }
  return p;
}

// Compares the picture with the reference PNG at `reference`. On a mismatch the picture is
// kept as `<build>/<name of the reference>` for a look. Under `make references` it writes the
// reference instead.
inline ::testing::AssertionResult MatchesReference(const Picture& got, const std::string& reference) {
  if (got.rgba.empty() || got.rgba.size() != size_t(got.w) * got.h * 4)
    return ::testing::AssertionFailure() << "no picture was read";
  if (WritingReferences()) {
    if (!WritePng(reference, got.rgba.data(), got.w, got.h))
      return ::testing::AssertionFailure() << "cannot write " << reference;
    std::printf("wrote the reference %s\n", reference.c_str());
    return ::testing::AssertionSuccess();
  }
  int w = 0, h = 0;
  std::vector<uint8_t> ref = LoadPng(reference, &w, &h);
  if (ref.empty())
    return ::testing::AssertionFailure() << "the reference " << reference << " is missing (make references)";
  std::string kept = std::string(OE_BINARY_DIR "/") + reference.substr(reference.find_last_of('/') + 1);
  if (w != got.w || h != got.h) {
    WritePng(kept, got.rgba.data(), got.w, got.h);
    return ::testing::AssertionFailure() << "the picture is " << got.w << "x" << got.h << ", the reference " << w
                                         << "x" << h << " (see " << kept << ")";
  }
  PictureDifference d = ComparePictures(got.rgba, ref, w, h);
  if (d.matches()) return ::testing::AssertionSuccess();
  WritePng(kept, got.rgba.data(), got.w, got.h);
  return ::testing::AssertionFailure() << "the picture is not the reference: " << d.describe() << " (see " << kept
                                       << ")";
}

}  // namespace TestSupport
