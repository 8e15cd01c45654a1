#pragma once

// Reading the merged image of a layered document file (signature "8BPS") into a software
// image. Every number of the file is big-endian.

#include "engine/core/types.h"

namespace OE {

struct File;
struct Image;

// What the reader keeps of a file while it reads it.
struct PsdReader {
  Short channels = -1;
  Int rows = -1;     // height
  Int columns = -1;  // width
  Short depth = -1;  // bits per sample
  Short mode = -1;   // colour mode: 1 grey, 3 RGB, 4 CMYK, 8 duotone, 9 Lab (others refused)
  Int colorDataLength = -1;
  Byte* colorData = nullptr;  // C heap
  Int resourcesLength = -1;   // kept, not used

  PsdReader() = default;
  ~PsdReader();
  PsdReader(const PsdReader&) = delete;
  PsdReader& operator=(const PsdReader&) = delete;
};

// Reads the file from its start into image (emptied first); false for a file that is not
// a document of a supported kind, or that is damaged or cut short.
Bool LoadPSD(PsdReader& reader, File& f, Image& image);

// The steps of LoadPSD.
Bool PsdReadHeader(PsdReader& reader, File& f);
Bool PsdReadColorData(PsdReader& reader, File& f);
Bool PsdSkipSection(File& f, Int& length);
// The samples of every channel, interleaved per pixel (channels x width x height samples
// of depth / 8 bytes, most significant byte first), in a block of the C heap.
Bool PsdReadImageData(const PsdReader& reader, File& f, Byte*& decoded);
Bool PsdConvert(const PsdReader& reader, const Byte* decoded, Image& image);

// The unsigned big-endian number of n bytes (1 to 4).
UInt PsdBigEndian(const Byte* p, Int n);

// Colour conversions to sRGB in 0..1 (not clamped).
void PsdCmykToRgb(double c, double m, double y, double k, double& r, double& g, double& b);
void PsdXyzToRgb(double x, double y, double z, double& r, double& g, double& b);  // XYZ in 0..1
void PsdLabToRgb(double l, double a, double b, double& red, double& green, double& blue);

}  // namespace OE
