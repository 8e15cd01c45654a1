// The volumetric lights' step of the frame: the glow the lights drew into the volumetric
// buffer, over the frame.

#include "engine/app/display.h"
#include "engine/graphics/shader_effects.h"
#include "engine/graphics/shader_param.h"
#include "engine/graphics/shader_tech.h"
#include "engine/render/frame_effects.h"
#include "engine/render/renderer.h"

namespace OE {

void DrawVolumetricLights(Image* t) {
  Renderer& r = TheRenderer;
  if (!r.volumetricCleared || !t) return;
  VolLightsShaderClass& v = VolLightsShader;
  v.load();
  r.setRT(t, nullptr, nullptr, nullptr, nullptr, true);
  if (ShaderParam* p = FindShaderParam("VolMax")) p->set(Vec(D.volMax_, D.volMax_, D.volMax_));
  ShaderTech* tech;
  if (D.volAdd_) {
    D.alpha(ALPHA_ADD);
    tech = v.VolumetricA;
  } else {
    D.alpha(ALPHA_BLEND_DEC);
    tech = v.Volumetric;
  }
  if (tech) tech->draw(&r.volumetric());
}

}  // namespace OE
