#pragma once

// What the frame renderer calls of the sky, sun, fog, clouds, shadows, fur, water, particles,
// the engine world's visible areas and the screen-space effects, each defined beside its
// subsystem (the sky, sun and fog in sky.cpp, the clouds in clouds.cpp, the fur in fur.cpp; the
// visible areas in frame_effects.cpp).

#include "engine/core/types.h"

namespace OE {

struct Image;

// ---- sky, sun, fog, clouds
Bool SkyEnabled();
void SkyReset();
void SkyDel();
void SkyDraw();
void SkySetFracParams();
void SunUpdateVisibility();
void SunListDel();
void SunDrawRays(Image* t, Image* clouds);
void AddAstroLights();
void DrawAstros();
void FogDraw(Bool afterSky);
void CloudsReset();
void CloudsDel();
Image* CloudsDrawPass();
// The volumetric clouds cast a shadow (a created image, density above 0.0002), and draw it into
// the current cloud-shadow tile.
Bool VolCloudsShadowOn();
void VolCloudsDrawShadow();

// ---- fur and particles
void FurInit();
void FurFrame();
void FurDel();
void ClearParticlesCache();

// ---- the engine world's visible areas
void WorldUpdateVisibleAreas();
// Exchanges the visible-area list with its spare (around a pass through another frustum).
void WorldSwapVisibleAreas();

// ---- water
void WaterCreate();
void WaterDel();
void WaterPrepare();
void WaterDraw();
Bool WaterDeferred();       // the water is drawn into its own images for the light pass
Bool WaterDeferredDrawn();  // and was drawn there this frame
void WaterClearLightImage();
Bool WaterUnderSurface();   // the camera is under a water surface
// The water composite's material, the image behind the water, and their release.
void WaterApply(Image* behind);
void WaterClearApply();
Int WaterRefracts();        // the water material's refraction exceeds 0.0002
// A technique of the water's shader file.
struct ShaderTech;
ShaderTech* WaterTech(const char* name);

// ---- screen-space effects
// Ambient occlusion into the light buffer, giving the image for the blend pass; false when it
// did not run (the light buffer is then cleared to the ambient colour).
Bool AmbientOcclusion(Image*& ao);
// Edge softening from t: the image the frame continues in.
Image* EdgeSoften(Image* t);
// The volumetric lights' buffer over t (volumetric_lights.cpp).
void DrawVolumetricLights(Image* t);
Image* UnderWater(Image* t);

}  // namespace OE
