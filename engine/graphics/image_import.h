#pragma once

// The row readers of the TGA reader (OE::Image::importTGA).

#include "engine/core/types.h"
#include "engine/math/color.h"

namespace OE {

struct File;
struct Image;

// How the pixels of a TGA file are stored.
struct TGAFormat {
  Int depth = 0;                // bits per pixel: 8, 15, 16, 24 or 32
  const Color* palette = nullptr;  // colour map of a colour-mapped file (8-bit indexes), or null
  Int paletteFirst = 0;         // index of the first colour-map entry
  Int paletteCount = 0;
};

// Reads n pixels into row y from column x on; false when the file ends first.
Bool TGAReadRaw(File& f, Image& image, const TGAFormat& format, Int x, Int y, Int n);
// Decodes row y from run-length packets. state carries a packet cut at the row's end into
// the next row: 255 when none is pending. False when the file ends first.
Bool TGAReadRLE(File& f, Image& image, const TGAFormat& format, Int y, Byte& state);

}  // namespace OE
