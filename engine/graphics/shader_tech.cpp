/*
 * Puts a technique's shaders, textures and constants on the Direct3D 9 device and draws quads with
 * it. begin() sends everything, and commit() then sends only the constants whose change byte a
 * ShaderParam setter has raised since. Sampler stages that begin() forces are noted in
 * SamplerStates, and they keep the forced states until RestoreSamplerStates() runs. draw() hands a
 * four-vertex quad to the shared draw batch, in clip-space coordinates worked out from the current
 * view and render target.
 */
#include "engine/graphics/shader_tech.h"

#include "engine/app/display.h"
#include "engine/app/draw_batch.h"
#include "engine/graphics/image.h"
#include "engine/graphics/shader_main.h"
#include "engine/math/rect.h"
#include "engine/render/renderer.h"

namespace OE {

ShaderSampler ShaderSamplers[SHADER_SAMPLERS];
SamplerStack SamplerStates;
ShaderTech* CurrentShaderTech = nullptr;
ULong ShaderTechBegins = 0;

namespace {

// Picks the first texture kind that is present: 2D, cube, then volume. A null result unbinds the
// stage when passed to SetTexture.
IDirect3DBaseTexture9* TextureOf(const Image* image) {
  if (!image) return nullptr;
  if (image->texture) return image->texture;
  if (image->cube) return image->cube;
  return image->volume;
}

// Direct3D counts registers here, not floats or bytes: a count of 3 reads 48 bytes from c.data.
void UploadVertex(const ShaderTechConst& c) {
  D3DDevice->SetVertexShaderConstantF(c.first, reinterpret_cast<const float*>(c.data), c.count);
}

void UploadPixel(const ShaderTechConst& c) {
  D3DDevice->SetPixelShaderConstantF(c.first, reinterpret_cast<const float*>(c.data), c.count);
}

}  // namespace

void ShaderTech::begin() {
  // The current technique and the counter are updated even without a device.
  CurrentShaderTech = this;
  ShaderTechBegins++;
  if (!D3DDevice) return;
  D3DDevice->SetVertexShader(vs);
  D3DDevice->SetPixelShader(ps);
  for (Int i = images.count - 1; i >= 0; i--) {
    const ShaderTechImage& t = images[i];
    D3DDevice->SetTexture(t.sampler, TextureOf(t.image->image));
    if (const ShaderSampler* s = t.image->sampler) {
      // Records the stage before its states change. A stage may be pushed by several begins;
      // restoring it twice just writes the same defaults again.
      SamplerStates.push(t.sampler);
      D3DDevice->SetSamplerState(t.sampler, D3DSAMP_MINFILTER, s->filterMin);
      D3DDevice->SetSamplerState(t.sampler, D3DSAMP_MAGFILTER, s->filterMag);
      D3DDevice->SetSamplerState(t.sampler, D3DSAMP_ADDRESSU, s->addressU);
      D3DDevice->SetSamplerState(t.sampler, D3DSAMP_ADDRESSV, s->addressV);
      D3DDevice->SetSamplerState(t.sampler, D3DSAMP_ADDRESSW, s->addressW);
    }
  }
  // Sends every constant whatever its flag, since the registers may still hold another technique's
  // values. This is also why a flag cleared while another technique was current loses nothing.
  for (Int i = vsConsts.count - 1; i >= 0; i--) {
    UploadVertex(vsConsts[i]);
    *vsConsts[i].changed = 0;
  }
  for (Int i = psConsts.count - 1; i >= 0; i--) {
    UploadPixel(psConsts[i]);
    *psConsts[i].changed = 0;
  }
}

void ShaderTech::commit() {
  // Without a device the flags stay raised.
  if (!D3DDevice) return;
  // Assumes this technique's begin() has already filled the registers, because constants with a
  // clear flag are not sent.
  for (Int i = vsConsts.count - 1; i >= 0; i--)
    if (*vsConsts[i].changed) UploadVertex(vsConsts[i]);
  for (Int i = psConsts.count - 1; i >= 0; i--)
    if (*psConsts[i].changed) UploadPixel(psConsts[i]);
  // Cleared only now, so that a constant of both stages reaches both.
  for (Int i = vsConsts.count - 1; i >= 0; i--) *vsConsts[i].changed = 0;
  for (Int i = psConsts.count - 1; i >= 0; i--) *psConsts[i].changed = 0;
}

// Leaves sampler states alone and pushes nothing, so it can be repeated after slots receive new
// images.
void ShaderTech::setImages() {
  if (!D3DDevice) return;
  for (Int i = images.count - 1; i >= 0; i--)
    D3DDevice->SetTexture(images[i].sampler, TextureOf(images[i].image->image));
}

void RestoreSamplerStates() {
  while (SamplerStates.count) {
    UInt s = SamplerStates.pop();
    // The stack is emptied even when there is no device to restore.
    if (!D3DDevice) continue;
    D3DDevice->SetSamplerState(s, D3DSAMP_MINFILTER, D.samplerMin);
    D3DDevice->SetSamplerState(s, D3DSAMP_MAGFILTER, D.samplerMag);
    D3DDevice->SetSamplerState(s, D3DSAMP_MIPFILTER, D.samplerMip);
    D3DDevice->SetSamplerState(s, D3DSAMP_ADDRESSU, D.samplerAddress);
    D3DDevice->SetSamplerState(s, D3DSAMP_ADDRESSV, D.samplerAddress);
    D3DDevice->SetSamplerState(s, D3DSAMP_ADDRESSW, D.samplerAddress);
  }
}

void ShaderTech::draw(const Image* source, const Rect* rect) {
  DrawBatch& batch = TheDrawBatch;
  batch.image(source);
  batch.shader(this);
  batch.begin(3, 2);
  // Gives the shader the size of one source texel: a 256 by 128 texture yields (1/256, 1/128).
  if (source && MainShader.PixSize)
    MainShader.PixSize->set(Vec2(1.0f / float(source->hw_w), 1.0f / float(source->hw_h)));
  float* v = reinterpret_cast<float*>(batch.addVtx(4));
  if (!v) {
    batch.end();
    return;
  }
  const Renderer& r = TheRenderer;
  RectI target = ViewPartial ? CurView.rect : RectI(0, 0, r.targetW, r.targetH);
  // Without a rectangle or partial view the quad covers all of clip space and the whole texture.
  // Each vertex is x, y, u, v, in the order top-left, top-right, bottom-left, bottom-right.
  if (!rect && !ViewPartial) {
    const float quad[16] = {-1, 1, 0, 0, 1, 1, 1, 0, -1, -1, 0, 1, 1, -1, 1, 1};
    for (Int i = 0; i < 16; i++) v[i] = quad[i];
    batch.end();
    return;
  }
  Int scale = r.followsRenderScale ? D.renderScale : 0;
  RectI pixel;
  float x0 = -1, y0 = 1, x1 = 1, y1 = -1;  // clip-space corners: top-left, bottom-right
  if (rect) {
    pixel = r.screenToRTPixel(*rect);
    // Clipping comes before scaling, while both rectangles are still in the same pixel units.
    pixel &= target;
    if (pixel.min.x > pixel.max.x || pixel.min.y > pixel.max.y) {
      // Nothing of the rectangle is left inside the target. The four vertices were added but never
      // filled, so the batch is cleared instead of ended.
      batch.clear();
      return;
    }
    ScaleToRenderRes(pixel, scale);
    ScaleToRenderRes(target, scale);
    // Pixel rows grow downwards and clip-space y grows upwards, so y is measured from the target's
    // bottom. In an 800 by 600 target, a rectangle from (200, 150) to (600, 450) gives x from -0.5
    // to 0.5 and y from 0.5 down to -0.5.
    float tw = float(target.max.x - target.min.x), th = float(target.max.y - target.min.y);
    x0 = float(pixel.min.x - target.min.x) / tw * 2 - 1;
    x1 = float(pixel.max.x - target.min.x) / tw * 2 - 1;
    y0 = float(target.max.y - pixel.min.y) / th * 2 - 1;
    y1 = float(target.max.y - pixel.max.y) / th * 2 - 1;
  } else {
    // For a partial view the corners stay at -1 and 1, and only the texture coordinates narrow to
    // the view's rectangle.
    pixel = target;
    ScaleToRenderRes(pixel, scale);
  }
  const Image* bound = r.boundCol[0];
  float hw = float(bound && bound->hw_w ? bound->hw_w : r.boundW);
  float hh = float(bound && bound->hw_h ? bound->hw_h : r.boundH);
  // Keeps the divisions below valid when no bound size is known.
  if (hw <= 0) hw = 1;
  if (hh <= 0) hh = 1;
  // Texture coordinates are pixels over the bound target's hardware size: columns 200 to 600 of a
  // 1024-wide target give about 0.195 to 0.586.
  float u0 = pixel.min.x / hw, u1 = pixel.max.x / hw, v0 = pixel.min.y / hh, v1 = pixel.max.y / hh;
  const float quad[16] = {x0, y0, u0, v0, x1, y0, u1, v0, x0, y1, u0, v1, x1, y1, u1, v1};
  for (Int i = 0; i < 16; i++) v[i] = quad[i];
  batch.end();
}

}  // namespace OE
