/*
 * Fills the image cache through Image::load and keeps its reference counts. Lookups by name with a
 * true last argument count inside the cache, handles given a pointer call incRef themselves, and
 * del gives either reference back.
 */
#include "engine/graphics/image_cache.h"

#include "engine/core/registry_order.h"

namespace OE {

namespace {

Bool LoadImageFile(void* image, Str name) { return static_cast<Image*>(image)->load(name); }

}  // namespace

OE_REGISTRY(1) Cache<Image> Images(64, LoadImageFile);

Image* GetImageByName(Str name, const Char* path) { return Images.get(name, path, false); }

ImagePtr::ImagePtr(Str name, const Char* path) : image(Images.get(name, path, true)) {}

ImagePtr::ImagePtr(Image* i) : image(i) { Images.incRef(image); }

ImagePtr::ImagePtr(const ImagePtr& other) : image(other.image) { Images.incRef(image); }

ImagePtr& ImagePtr::get(Str name, const Char* path) {
  del();
  image = Images.get(name, path, true);
  return *this;
}

ImagePtr& ImagePtr::require(Str name) { return require(name, nullptr); }

ImagePtr& ImagePtr::require(Str name, const Char* folder) {
  del();
  image = Images.require(name, folder, true);
  return *this;
}

ImagePtr& ImagePtr::operator=(Image* i) {
  // Without this exit, del would give up the handle's reference, perhaps the last one, before
  // incRef takes it again.
  if (i == image) return *this;
  del();
  image = i;
  Images.incRef(image);
  return *this;
}

ImagePtr& ImagePtr::clear() {
  del();
  return *this;
}

void ImagePtr::del() {
  Images.decRef(image);
  // Once null, a second del, such as the destructor's after clear, cannot release the same
  // reference twice.
  image = nullptr;
}

}  // namespace OE
