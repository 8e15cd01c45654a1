// Building a material's packed textures from separate source images: base0 (colour with alpha
// or bump), base1 (specular, normal y, alpha or glow, normal x), the reflection cube and the
// light map, written as image files beside the material.
#include "engine/core/file_name.h"
#include "engine/core/file_system.h"
#include "engine/core/integer.h"
#include "engine/graphics/material.h"
#include "engine/math/scalar.h"

namespace OE {

namespace {

constexpr Byte OPAQUE_FROM = 253;  // alpha at least this counts as opaque
constexpr float BUMP_TO_NORMAL = 16.0f;
constexpr Int FILTER_BILINEAR = 1, FILTER_BICUBIC = 2;

ImageType OutputType(Bool compress) { return compress ? IMAGE_DXT5 : IMAGE_B8G8R8A8; }

Bool HasAlpha(const Image& img) { return ImageTypes[img.type].a > 0; }

// A source in software mode with one level; false when the name is empty or cannot be read.
Bool ImportSource(Image& img, const Str& name, Int type) {
  img.del();
  return name.length && img.import(name, type, IMAGE_MODE_SOFT, 1);
}

// The output name: the folder, a separator, and the source's file name without its folder
// and without `extensions` extensions.
Str OutputName(const Str& folder, const Str& source, Int extensions) {
  Str name = FileNamePart(source);
  for (Int i = 0; i < extensions; i++) name = StripExt(name);
  Str out = folder;
  if (out.length && out.data[out.length - 1] != u'\\' && out.data[out.length - 1] != u'/') out += u'\\';
  return out + name;
}

// Writes the image (converted to its final form first) and makes every user of a cached image
// of that name see the new file; the slot then takes the image from the cache.
void WriteAndRequire(Image& img, const Str& name, ImagePtr& slot) {
  img.save(name);
  if (Image* held = Images.find(name, nullptr, true)) {
    held->load(name);
    Images.decRef(held);
  }
  slot.require(name);
}

// The single-channel value of a pixel: its alpha when the type has alpha bits, else its first
// channel.
Byte ValueAt(const Image& img, Int x, Int y) {
  Color c = img.color(UInt(x), UInt(y));
  return HasAlpha(img) ? c.a : c.r;
}

Int SideFor(Int size, Bool pow2) { return pow2 ? Int(NearestPowerOf2(UInt(Max(size, 1)))) : size; }

// Resizes both to the larger width and height (powers of two with pow2).
void ResizeTogether(Image& a, Image& b, Bool pow2) {
  Int w = SideFor(Max(a.w, b.w), pow2), h = SideFor(Max(a.h, b.h), pow2);
  if (a.w != w || a.h != h) a.resize(w, h, FILTER_BICUBIC);
  if (b.w != w || b.h != h) b.resize(w, h, FILTER_BICUBIC);
}

// The packed texture converted into an ordinary texture with a full mip chain.
Bool Finish(Image& packed, Image& out, Bool compress) {
  return packed.copy(out, -1, -1, OutputType(compress), IMAGE_MODE_TEXTURE, 0, FILTER_BILINEAR);
}

}  // namespace

Bool Material::createBaseTextures(Str colorName, Str alphaName, Str bumpName, Str normalName, Str specularName,
                                  Str glowName, Str folder, Bool compress, Bool pow2) {
  Image col, alpha, bumpImg, normalImg, specularImg, glowImg;
  if (!ImportSource(col, colorName, -1)) return false;
  Bool hasAlpha = ImportSource(alpha, alphaName, -1);
  Bool hasBump = ImportSource(bumpImg, bumpName, IMAGE_L8);
  Bool hasNormal = ImportSource(normalImg, normalName, IMAGE_B8G8R8A8);
  Bool hasSpecular = ImportSource(specularImg, specularName, IMAGE_L8);
  Bool hasGlow = ImportSource(glowImg, glowName, IMAGE_L8);
  Str name = OutputName(folder, colorName, 2);

  if (!hasAlpha && HasAlpha(col)) {
    // The colour image's own alpha, unless it is opaque everywhere.
    alpha.createSoft(col.w, col.h, IMAGE_A8);
    Bool opaque = true;
    for (Int y = 0; y < col.h; y++)
      for (Int x = 0; x < col.w; x++) {
        Byte a = col.color(UInt(x), UInt(y)).a;
        opaque &= a >= OPAQUE_FROM;
        alpha.setColor(UInt(x), UInt(y), Color(0, 0, 0, a));
      }
    if (opaque)
      alpha.del();
    else
      hasAlpha = true;
  } else if (hasAlpha && ImageTypes[alpha.type].channels > 1 && HasAlpha(col)) {
    // An opaque alpha image with colours: its brightness is the alpha.
    Bool opaque = true, coloured = false;
    for (Int y = 0; y < alpha.h; y++)
      for (Int x = 0; x < alpha.w; x++) {
        Color c = alpha.color(UInt(x), UInt(y));
        opaque &= c.a >= OPAQUE_FROM;
        coloured |= Max(Int(c.r), Int(c.g), Int(c.b)) < OPAQUE_FROM;
      }
    if (opaque && coloured) alpha.copy(alpha, -1, -1, IMAGE_L8, IMAGE_MODE_SOFT, 1, FILTER_BILINEAR);
  }
  if (col.type != IMAGE_B8G8R8A8) col.copy(col, -1, -1, IMAGE_B8G8R8A8, IMAGE_MODE_SOFT, 1, FILTER_BILINEAR);
  if (hasAlpha && hasGlow) {  // alpha and glow share one channel: alpha wins
    glowImg.del();
    hasGlow = false;
  }

  Bool needBase1 = hasBump || hasNormal || hasSpecular || hasGlow;
  if (needBase1) {
    if (!hasNormal) {
      if (hasBump) {
        bumpImg.bumpToNormal(normalImg, BUMP_TO_NORMAL);
        if (normalImg.type != IMAGE_B8G8R8A8)
          normalImg.copy(normalImg, -1, -1, IMAGE_B8G8R8A8, IMAGE_MODE_SOFT, 1, FILTER_BILINEAR);
      } else {
        normalImg.createSoft(1, 1, IMAGE_B8G8R8A8);
        normalImg.setColor(0, 0, Color(128, 128, 255, 0));
      }
    }
    Int w = normalImg.w, h = normalImg.h;
    for (const Image* i : {&specularImg, &glowImg, &alpha})
      if (i->type) w = Max(w, i->w), h = Max(h, i->h);
    w = SideFor(w, pow2);
    h = SideFor(h, pow2);
    for (Image* i : {&normalImg, &specularImg, &glowImg, &alpha})
      if (i->type && (i->w != w || i->h != h)) i->resize(w, h, FILTER_BICUBIC);
    Image packed;
    packed.createSoft(w, h, IMAGE_B8G8R8A8);
    for (Int y = 0; y < h; y++)
      for (Int x = 0; x < w; x++) {
        Color n = normalImg.color(UInt(x), UInt(y));
        Byte r = hasSpecular ? ValueAt(specularImg, x, y) : 255;
        Byte b = hasAlpha ? ValueAt(alpha, x, y) : hasGlow ? ValueAt(glowImg, x, y) : 255;
        packed.setColor(UInt(x), UInt(y), Color(r, n.g, b, n.r));
      }
    Image out;
    if (Finish(packed, out, compress))
      WriteAndRequire(out, name + u".n.gfx", base1);
    else
      base1.require(name + u".n.gfx");
  } else {
    base1.clear();
    FileDelete(name + u".n.gfx");
  }

  // base0: the colour, with the bump (base1 built) or the alpha (no base1) in its alpha.
  Image* source = nullptr;
  Byte flat = 255;
  if (needBase1) {
    flat = 128;
    if (hasBump) source = &bumpImg;
  } else if (hasAlpha) {
    source = &alpha;
  }
  if (source) {
    ResizeTogether(col, *source, pow2);
  } else if (pow2 && !needBase1) {
    Int w = SideFor(col.w, true), h = SideFor(col.h, true);
    if (w != col.w || h != col.h) col.resize(w, h, FILTER_BICUBIC);
  }
  for (Int y = 0; y < col.h; y++)
    for (Int x = 0; x < col.w; x++) {
      Color c = col.color(UInt(x), UInt(y));
      c.a = source ? ValueAt(*source, x, y) : flat;
      col.setColor(UInt(x), UInt(y), c);
    }
  Image out;
  if (Finish(col, out, compress))
    WriteAndRequire(out, name + u".gfx", base0);
  else
    base0.require(name + u".gfx");

  fitToTextures(hasBump, hasNormal, hasSpecular, hasGlow, hasAlpha, false);
  return true;
}

Bool Material::createReflection(Str sourceName, Str folder, Bool compress, Bool pow2) {
  Image img;
  if (!ImportSource(img, sourceName, IMAGE_B8G8R8A8)) return false;
  if (pow2) {
    if (float(img.w) >= 3.5f * float(img.h)) {
      Int s = SideFor(img.h, true);
      img.resize(6 * s, s, FILTER_BICUBIC);
    } else {
      Int s = SideFor((img.w + img.h) / 2, true);
      img.resize(s, s, FILTER_BICUBIC);
    }
  }
  Str name = OutputName(folder, sourceName, 1) + u".gfx";
  Image cube;
  if (cube.toCube(img, OutputType(compress)))
    WriteAndRequire(cube, name, reflectionMap);
  else
    reflectionMap.require(name);
  validate();
  return true;
}

Bool Material::createLightMap(Str sourceName, Str folder, Bool compress, Bool pow2) {
  Image img;
  if (!ImportSource(img, sourceName, IMAGE_B8G8R8A8)) return false;
  Int w = SideFor(img.w, pow2), h = SideFor(img.h, pow2);
  Image out;
  if (!img.copy(out, w, h, OutputType(compress), IMAGE_MODE_TEXTURE, 0, FILTER_BICUBIC)) return false;
  WriteAndRequire(out, OutputName(folder, sourceName, 1) + u".gfx", lightMap);
  if (Max(lightMapColor.x, Max(lightMapColor.y, lightMapColor.z)) <= MATERIAL_UNSET) lightMapColor = Vec(1, 1, 1);
  validate();
  return true;
}

}  // namespace OE
