// Making materials current: textures bound to the main shader's slots and the material
// constants set, skipped when the slot already holds the material.
#include "engine/app/display.h"
#include "engine/graphics/material.h"
#include "engine/graphics/shader_main.h"
#include "engine/render/renderer.h"

namespace OE {

// Compared by address only and not counted as references, so a changed material must pass through
// validate to be uploaded again.
const Material* MaterialCurrent = nullptr;
const Material* MaterialCurrentMulti[4] = {nullptr, nullptr, nullptr, nullptr};
Int BumpSize[2] = {0, 0};

namespace {

void Bind(ShaderImage* slot, const ImagePtr& image) {
  if (slot) slot->image = image.image;
}

void SetValues(const Material& m) {
  if (MainShader.Material) MainShader.Material->setData(&m.color, 64);
}

// Only ever raises the renderer's flag; a material without glow does not lower it.
void RaiseGlow(const Material& m) {
  if (m.blendFactor.a) TheRenderer.glow = true;
}

// The alpha texture: base1's third channel when it exists, else base0's alpha.
void BindAlphaTexture(const Material& m) {
  if (m.base1)
    Bind(MainShader.Nrm, m.base1);
  else
    Bind(MainShader.Col, m.base0);
}

void BindFive(const Material& m) {
  Bind(MainShader.Col, m.base0);
  Bind(MainShader.Nrm, m.base1);
  Bind(MainShader.Det, m.detailMap);
  Bind(MainShader.Mac, m.macroMap);
  Bind(MainShader.Rfl, m.reflectionMap);
}

}  // namespace

void MaterialClear() {
  MaterialCurrent = nullptr;
  for (const Material*& m : MaterialCurrentMulti) m = nullptr;
}

void Material::setSolid() const {
  if (MaterialCurrent == this) return;
  MaterialCurrent = this;
  // The image slots bound below are also those of setMulti(0), so that combination slot no longer
  // holds its material.
  MaterialCurrentMulti[0] = nullptr;
  RaiseGlow(*this);
  if (bump != 0 && base0 && base1) {
    Int w = base0->w, h = base0->h;
    // Uploaded only when the size differs from the last one: 512x256 gives (0.5, 1, 256), and
    // another material of that size reuses it.
    if (w != BumpSize[0] || h != BumpSize[1]) {
      BumpSize[0] = w;
      BumpSize[1] = h;
      float fw = float(w), fh = float(h);
      if (MainShader.BumpAspectSteps)
        MainShader.BumpAspectSteps->set(Vec(fh < fw ? fh / fw : 1.0f, fh > fw ? fw / fh : 1.0f, fw < fh ? fw : fh));
    }
  }
  BindFive(*this);
  SetValues(*this);
}

void Material::setAlphaTexture() const {
  if (MaterialCurrent == this) return;
  MaterialCurrent = this;
  // Covers plain alpha test, grass and leaf; the kinds that also blend are left to
  // setAlphaTextureAll, which tests the flag instead.
  if (technique == MTECH_ALPHA_TEST || technique == MTECH_GRASS || technique == MTECH_LEAF) BindAlphaTexture(*this);
  Bind(MainShader.Lum, lightMap);
  SetValues(*this);
}

void Material::setBlend() const {
  if (MaterialCurrent == this) return;
  MaterialCurrent = this;
  // The factor's alpha is the glow byte computed by validate.
  D.blendFactor(blendFactor);
  RaiseGlow(*this);
  BindFive(*this);
  SetValues(*this);
}

void Material::setAlphaTextureAll() const {
  if (MaterialCurrent == this) return;
  MaterialCurrent = this;
  if (isAlphaTest()) {
    BindAlphaTexture(*this);
    SetValues(*this);
  }
}

// An index outside 0 to 3 is ignored.
void Material::setMulti(Int i) const {
  if (i < 0 || i > 3 || MaterialCurrentMulti[i] == this) return;
  MaterialCurrentMulti[i] = this;
  // Index 0 overwrites the image slots setSolid binds, so the single current material must be
  // forgotten as well.
  if (i == 0) MaterialCurrent = nullptr;
  RaiseGlow(*this);
  MainShaderClass& s = MainShader;
  ShaderImage* col[4] = {s.Col, s.Col1, s.Col2, s.Col3};
  ShaderImage* nrm[4] = {s.Nrm, s.Nrm1, s.Nrm2, s.Nrm3};
  ShaderImage* det[4] = {s.Det, s.Det1, s.Det2, s.Det3};
  ShaderImage* mac[4] = {s.Mac, s.Mac1, s.Mac2, s.Mac3};
  Bind(col[i], base0);
  Bind(nrm[i], base1);
  Bind(det[i], detailMap);
  Bind(mac[i], macroMap);
  // Sends all 24 derived floats, 96 bytes, so they must be up to date from validate.
  if (s.MultiMaterial[i]) s.MultiMaterial[i]->setData(multiParams, 96);
}

}  // namespace OE
