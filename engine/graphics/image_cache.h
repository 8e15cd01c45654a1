#pragma once

#include "engine/core/cache.h"
#include "engine/core/str.h"
#include "engine/graphics/image.h"

namespace OE {

// The images loaded from GFX files, shared by file name.
extern Cache<Image> Images;

// The image of that name from the image cache, loaded when missing, without counting: the
// image then stays in the cache for good. Null when it cannot be loaded.
Image* GetImageByName(Str name, const Char* path = nullptr);

// A counted handle to an image of the image cache: each handle holds one reference.
struct ImagePtr {
  Image* image = nullptr;

  constexpr ImagePtr() = default;
  ImagePtr(Str name, const Char* path = nullptr);  // null when the image cannot be loaded
  ImagePtr(Image* image);
  ImagePtr(const ImagePtr& other);
  ~ImagePtr() { del(); }

  // The held reference released, then a counted reference to the named image.
  ImagePtr& get(Str name, const Char* path = nullptr);
  // The same, a missing image ending the program.
  ImagePtr& require(Str name);
  ImagePtr& require(Str name, const Char* folder);
  ImagePtr& operator=(const ImagePtr& other) { return *this = other.image; }
  ImagePtr& operator=(Image* image);
  ImagePtr& clear();
  void del();

  Image* operator->() const { return image; }
  Image& operator*() const { return *image; }
  operator Image*() const { return image; }
};

}  // namespace OE
