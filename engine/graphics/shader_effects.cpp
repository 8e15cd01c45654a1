/*
 * Holds one global object per screen or scene effect and fills it from that effect's shader file.
 * Each load() takes its file from ShaderCache and stores raw pointers to the techniques and
 * constants it names, with the shader pointer doubling as the "already loaded" mark. The look-ups
 * also create the shader objects, so a display must exist by then. The pointers lead into the
 * cache's files and must be forgotten when the cache is emptied.
 */
#include "engine/graphics/shader_effects.h"

#include "engine/app/display.h"
#include "engine/graphics/shader_main.h"

namespace OE {

AOShaderClass AOShader;
CloudsShaderClass CloudsShader;
VolCloudsShaderClass VolCloudsShader;
VolLightsShaderClass VolLightsShader;
HdrShaderClass HdrShader;
MotionBlurShaderClass MotionBlurShader;
DofShaderClass DofShader;
WaterShaderClass WaterShader;

// Assigning a fresh object sets shader back to null. Without that, load() would return at its
// first test and leave pointers to deleted techniques in use.
void ForgetEffectShaders() {
  AOShader = AOShaderClass();
  CloudsShader = CloudsShaderClass();
  VolCloudsShader = VolCloudsShaderClass();
  VolLightsShader = VolLightsShaderClass();
  HdrShader = HdrShaderClass();
  MotionBlurShader = MotionBlurShaderClass();
  DofShader = DofShaderClass();
  WaterShader = WaterShaderClass();
}

namespace {

// The file from the shader cache (fatal when it cannot be loaded); null means stop.
Shader* Require(const Char* file) { return ShaderCache.require(Str(file)); }

}  // namespace

void AOShaderClass::load() {
  // The assignment sits inside the test: a loaded file returns at once, and a null result returns
  // with shader still null, so the next call tries again.
  if (shader || !(shader = Require(u"Ambient Occlusion"))) return;
  NrmSize = GetShaderParam("NrmSize");
  PixMul = GetShaderParam("PixMul");
  // Four numbers times two optional letters fill the 16 slots: AO3JN is 0, AO3J 1, AO3N 2, AO3 3,
  // AO2JN 4. AO1N is therefore (3 - 1) * 4 + 2 = 10.
  GetShaderTechFamily(*shader, "AO{3,2,1,0}[J][N]", AO, true);
  GetShaderTechFamily(*shader, "AOBlur{2,1,0}", AOBlur, true);
}

void CloudsShaderClass::load() {
  if (shader || !(shader = Require(u"Layered Clouds"))) return;
  for (Int i = 0; i < 4; i++) CL[i] = GetShaderParam((NarrowStr("CL[") + i + "]").data);
  Clouds1F = shader->getTech("Clouds1F"), Clouds1 = shader->getTech("Clouds1");
  Clouds2F = shader->getTech("Clouds2F"), Clouds2 = shader->getTech("Clouds2");
  Clouds3F = shader->getTech("Clouds3F"), Clouds3 = shader->getTech("Clouds3");
  Clouds4F = shader->getTech("Clouds4F"), Clouds4 = shader->getTech("Clouds4");
}

void VolCloudsShaderClass::load() {
  if (!shader) shader = Require(u"Volumetric Clouds");
}

void VolLightsShaderClass::load() {
  if (shader || !(shader = Require(u"Volumetric Lights"))) return;
  Light_point_range = GetShaderParam("Light_point_range");
  // Slot (6 - n) * 2 holds the name with C and the next one the name without: VolDir4 is slot 5.
  GetShaderTechFamily(*shader, "VolDir{6,5,4,3,2,1}[C]", VolDir, true);
  VolPnt = shader->getTech("VolPnt"), VolSqr = shader->getTech("VolSqr"), VolCone = shader->getTech("VolCone");
  Volumetric = shader->getTech("Volumetric"), VolumetricA = shader->getTech("VolumetricA");
}

void HdrShaderClass::load() {
  if (shader || !(shader = Require(u"Hdr"))) return;
  GetShaderTechFamily(*shader, "HdrDS0[C][W]", HdrDS0, true);
  HdrDS1 = shader->getTech("HdrDS1"), HdrUpdate = shader->getTech("HdrUpdate"), Hdr = shader->getTech("Hdr");
}

void MotionBlurShaderClass::load() {
  if (shader || !(shader = Require(u"Motion Blur"))) return;
  Shader& s = *shader;
  // findTech leaves a missing technique null instead of ending the program, so users of these
  // pointers must test them.
  MtnExplosion = s.findTech("MtnExplosion"), MBlurConvert = s.findTech("MBlurConvert");
  MBlurConvertC = s.findTech("MBlurConvertC"), MBlurConvertH = s.findTech("MBlurConvertH");
  MBlurConvertHC = s.findTech("MBlurConvertHC"), OverlapX = s.findTech("OverlapX"), OverlapY = s.findTech("OverlapY");
  OverlapXH = s.findTech("OverlapXH"), OverlapYH = s.findTech("OverlapYH"), LeakRemove = s.findTech("LeakRemove");
  LeakRemoveH = s.findTech("LeakRemoveH"), LeakRemoveC = s.findTech("LeakRemoveC");
  LeakRemoveHC = s.findTech("LeakRemoveHC");
  GetShaderTechFamily(s, "MBlur[H][C][D]", MBlur, false);
}

void DofShaderClass::load() {
  if (shader || !(shader = Require(u"Depth of Field"))) return;
  Shader& s = *shader;
  DofDS = s.findTech("DofDS"), DofDSH = s.findTech("DofDSH"), DofDSC = s.findTech("DofDSC");
  DofDSHC = s.findTech("DofDSHC"), DofCopy = s.findTech("DofCopy"), DofBX = s.findTech("DofBX");
  DofBY = s.findTech("DofBY"), Dof = s.findTech("Dof"), DofD = s.findTech("DofD"), DofBXH = s.findTech("DofBXH");
  DofBYH = s.findTech("DofBYH");
}

void WaterShaderClass::load() {
  if (shader || !(shader = Require(u"Water"))) return;
  Shader& s = *shader;
  Bool sm2 = D.shaderModel == 2;
  Lake = s.getTech("Lake"), River = s.getTech("River");
  Ocean = sm2 ? Lake : s.getTech("Ocean");
  for (Int n = 6; n >= 0; n--) {
    // On shader model 2 each n reads the techniques numbered 0, so any light number stays a valid
    // index. Otherwise n = 4 with shadow 1 looks up LakeL4S for LakeL[4][1].
    NarrowStr number = NarrowStr() + (sm2 ? 0 : n);
    for (Int shadow = 1; shadow >= 0; shadow--) {
      const Char8* suffix = shadow ? "S" : "";
      LakeL[n][shadow] = s.getTech((NarrowStr("LakeL") + number.data + suffix).data);
      RiverL[n][shadow] = s.getTech((NarrowStr("RiverL") + number.data + suffix).data);
      OceanL[n][shadow] = sm2 ? LakeL[n][shadow] : s.getTech((NarrowStr("OceanL") + number.data + suffix).data);
    }
  }
  GetShaderTechFamily(s, "Apply[R][M]", Apply, false);
  GetShaderTechFamily(s, "Under[R]", Under, false);
}

}  // namespace OE
