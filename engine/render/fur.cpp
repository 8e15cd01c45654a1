// Fur shells.

#include "engine/render/fur.h"

#include <cmath>

#include "engine/app/display.h"
#include "engine/core/str.h"
#include "engine/graphics/shader_main.h"
#include "engine/graphics/shader_param.h"
#include "engine/graphics/shader_tech.h"
#include "engine/math/scalar.h"
#include "engine/mesh/mesh_render.h"
#include "engine/render/camera.h"
#include "engine/render/frame_effects.h"
#include "engine/render/view.h"

namespace OE {

FurClass Fur;

namespace {

Str FurImageName(Int i) { return Str(u"gfx/fx/fur/") + i + u".gfx"; }

void BindFur(Image* image) {
  if (MainShader.Fur) MainShader.Fur->image = image;
}

}  // namespace

// Only image 0 is fetched here; the other 47 wait until the first draw calls loadAll.
void FurClass::init() { images[0].get(FurImageName(0)); }

void FurClass::frame() { BindFur(images[0].image); }

void FurClass::loadAll() {
  for (Int i = FUR_IMAGES - 1; i >= 0; i--) images[i].get(FurImageName(i));
  loaded = 1;
}

void FurClass::del() {
  for (ImagePtr& i : images) i.clear();
  loaded = 0;
}

// Depth along the camera's z axis, times D.viewFovMode and divided by the object's scale, gives d.
// Up to 5 the density stays 1, and at 10 it is 0.5. A zero-length x axis counts as scale 1, and an
// object behind the camera gets 1.
float FurClass::density(const Matrix& m) {
  if (D.viewMode >= VIEW_ORTHO_Y) return 1;
  const Matrix& cam = CamMatrix;
  Vec z = cam.z;
  z.normalize();
  const float scale = m.x.length();
  const float d = Dot(m.pos - cam.pos, z) * D.viewFovMode / (scale > 0 ? scale : 1.0f);
  return d > 0 ? Clamp(5 / d, 0.0f, 1.0f) : 1.0f;
}

// The spacing stretches so that the shells still span images 1 to 47: density 1 gives spacing 1
// and 47 shells, 0.5 gives 47 / 24 = 1.96 and 24 shells, and 0 gives a single shell.
Int FurClass::shells(float f, float* step) {
  const float n = f * 46 + 1;
  const float s = 47 / n;
  if (step) *step = s;
  Int count = 0;
  for (float x = 1; Round(x) < FUR_IMAGES; x += s) count++;
  return count;
}

void FurClass::draw(MeshRender& render, ShaderTech& tech, const Matrix& m) {
  // 1.
  if (!loaded) loadAll();
  // 2, 3.
  float step;
  shells(density(m), &step);
  // 4.
  for (float s = 1;; s += step) {
    const Int i = Round(s);
    if (i >= FUR_IMAGES) break;
    BindFur(images[i].image);
    // The factor is 1 / 47, so Step is about 0.02 at image 1 and 1 at image 47.
    if (MainShader.Step) MainShader.Step->set(s * 0.021276595f);
    tech.commit();
    tech.setImages();
    render.draw();
  }
}

// ---------------------------------------------------------------- the frame's calls

void FurInit() { Fur.init(); }
void FurFrame() { Fur.frame(); }
void FurDel() { Fur.del(); }

}  // namespace OE
