#pragma once

#include "engine/core/types.h"
#include "engine/graphics/shader.h"

namespace OE {

// The effect shaders: each loads its own file on first use and looks its names up once.
// Families keep one pointer per member in the order of ShaderNameFamily.

struct AOShaderClass {
  Shader* shader = nullptr;
  ShaderParam *NrmSize = nullptr, *PixMul = nullptr;
  ShaderTech* AO[16] = {};     // "AO"{3,2,1,0}[J][N]
  ShaderTech* AOBlur[3] = {};  // "AOBlur"{2,1,0}
  void load();
};

struct CloudsShaderClass {
  Shader* shader = nullptr;
  ShaderParam* CL[4] = {};
  ShaderTech *Clouds1F = nullptr, *Clouds1 = nullptr, *Clouds2F = nullptr, *Clouds2 = nullptr,
             *Clouds3F = nullptr, *Clouds3 = nullptr, *Clouds4F = nullptr, *Clouds4 = nullptr;
  void load();
};

struct VolCloudsShaderClass {
  Shader* shader = nullptr;
  void load();
};

struct VolLightsShaderClass {
  Shader* shader = nullptr;
  ShaderParam* Light_point_range = nullptr;
  ShaderTech* VolDir[12] = {};  // "VolDir"{6,5,4,3,2,1}[C]
  ShaderTech *VolPnt = nullptr, *VolSqr = nullptr, *VolCone = nullptr, *Volumetric = nullptr,
             *VolumetricA = nullptr;
  void load();
};

struct HdrShaderClass {
  Shader* shader = nullptr;
  ShaderTech* HdrDS0[4] = {};  // "HdrDS0"[C][W]
  ShaderTech *HdrDS1 = nullptr, *HdrUpdate = nullptr, *Hdr = nullptr;
  void load();
};

struct MotionBlurShaderClass {
  Shader* shader = nullptr;
  ShaderTech *MtnExplosion = nullptr, *MBlurConvert = nullptr, *MBlurConvertC = nullptr,
             *MBlurConvertH = nullptr, *MBlurConvertHC = nullptr, *OverlapX = nullptr, *OverlapY = nullptr,
             *OverlapXH = nullptr, *OverlapYH = nullptr, *LeakRemove = nullptr, *LeakRemoveH = nullptr,
             *LeakRemoveC = nullptr, *LeakRemoveHC = nullptr;
  ShaderTech* MBlur[8] = {};  // "MBlur"[H][C][D]
  void load();
};

struct DofShaderClass {
  Shader* shader = nullptr;
  ShaderTech *DofDS = nullptr, *DofDSH = nullptr, *DofDSC = nullptr, *DofDSHC = nullptr, *DofCopy = nullptr,
             *DofBX = nullptr, *DofBY = nullptr, *Dof = nullptr, *DofD = nullptr, *DofBXH = nullptr,
             *DofBYH = nullptr;
  void load();
};

struct WaterShaderClass {
  Shader* shader = nullptr;
  ShaderTech *Lake = nullptr, *River = nullptr, *Ocean = nullptr;
  // Lit techniques by light number n (0..6) and shadow flag s (1 with "S").
  ShaderTech *LakeL[7][2] = {}, *RiverL[7][2] = {}, *OceanL[7][2] = {};
  ShaderTech* Apply[4] = {};  // "Apply"[R][M]
  ShaderTech* Under[2] = {};  // "Under"[R]
  void load();
};

extern AOShaderClass AOShader;
extern CloudsShaderClass CloudsShader;
extern VolCloudsShaderClass VolCloudsShader;
extern VolLightsShaderClass VolLightsShader;
extern HdrShaderClass HdrShader;
extern MotionBlurShaderClass MotionBlurShader;
extern DofShaderClass DofShader;
extern WaterShaderClass WaterShader;

// Forgets the files and names every effect shader looked up: they went with the shader
// cache (a display made again loads them again).
void ForgetEffectShaders();

}  // namespace OE
