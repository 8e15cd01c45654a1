#pragma once

#include "engine/core/array.h"
#include "engine/core/str.h"
#include "engine/core/types.h"
#include "engine/graphics/shader.h"

namespace OE {

// The names of a family, in look-up order. The pattern is literal text with parts:
// [X] the character X appended or not (appended first), {a,b,c} one of the numbers in
// the order written, (s|t|) one of the texts in the order written.
_Memc<NarrowStr> ShaderNameFamily(const Char8* pattern);

// Looks every member of a family up in the file into slots, in order (never past the slots);
// a missing required member ends the program.
template <Int N>
void GetShaderTechFamily(Shader& shader, const Char8* pattern, ShaderTech* (&slots)[N], Bool required) {
  _Memc<NarrowStr> names = ShaderNameFamily(pattern);
  for (Int i = 0; i < names.count && i < N; i++)
    slots[i] = required ? shader.getTech(names[i].data) : shader.findTech(names[i].data);
}

// The main shader file and the constants, texture slots and techniques that the engine
// draws with, looked up once after loading. Families keep one pointer per member, in the
// order of ShaderNameFamily.
struct MainShaderClass {
  Shader shader;

  // Texture slots.
  ShaderImage *Col, *Col1, *Col2, *Col3, *Nrm, *Nrm1, *Nrm2, *Nrm3, *Det, *Det1, *Det2, *Det3, *Mac, *Mac1,
      *Mac2, *Mac3, *Rfl, *Lum, *ShdMap, *ShdMap1, *Fur, *Pos, *ColMS, *NrmMS, *LumMS, *PosMS, *DepthMS, *Cub,
      *Vol, *Vol1;

  // Constants.
  ShaderParam *PixSize, *ImgSize, *RTSizeI, *Coords, *Viewport, *PixelOffset, *MatrixAngVelCam, *MatrixAngVel,
      *MatrixVel, *MatrixOC, *MatrixVel0, *MatrixOC0, *MatrixCam, *MatrixProj, *ClipPlane, *Material,
      *MultiMaterial[4], *Light_dir, *Light_point, *Light_sqr, *Light_cone, *Step, *Color[4], *Highlight,
      *BehindBias, *VtxSkinning, *VtxHeightmap, *VtxNrmMulAdd, *FontShadow, *FontPow, *FontShade0, *FontShade1,
      *LightMapScale, *LightMapColAdd, *LightMapSpecular, *BendTime, *BumpAspectSteps, *Volume;
  ShaderParam *Sun, *SkyDnsExp, *SkyHorExp, *SkyBoxBlend, *SkyHorCol, *SkySkyCol, *SkyStarOrn, *SkyFracMad,
      *SkyDnsMad, *SkySunHighlight, *SkySunPos;
  ShaderParam *FogColor_Density, *LocalFogColor_Density, *LocalFogInside, *VertexFogMad, *VertexFogColor;
  ShaderParam *ShdStep[6], *ShdsVec, *ShdsRange, *ShdJitterD, *ShdJitter, *ShdRange, *ShdRangeMul, *ShdRangeAdd,
      *ShdMatrix, *ShdMatrix4, *ShdMatrix6[6];
  ShaderParam *ParticleFrames, *DecalParams, *OverlayParams;

  // Techniques (null: optional and missing).
  ShaderTech *FogBox, *FogBox0, *FogBox1, *FogHgt, *FogHgt0, *FogHgt1, *FogBall, *FogBall0, *FogBall1, *Volume0,
      *Volume1, *Volume2;
  ShaderTech *Draw2DFlat, *Draw3DFlat, *Draw2DCol, *Draw3DCol, *DrawTex, *DrawTexC, *DrawTexX, *DrawTexZ,
      *DrawTexW, *DrawTexNrm, *DrawTexHq, *DrawMask, *FontH, *Bilb, *Laser, *LaserN, *Simple, *SetCol, *Draw,
      *DrawC, *Blend, *DrawMs1, *DrawMsAvg, *DrawMsPs, *DownSample, *DownSampleC, *BlurX, *BlurY, *MaxX, *MaxY,
      *ColTrans, *ColTransHB, *ColTransHSB, *Ripple, *RippleF, *Titles, *Fade, *Outline, *OutlineSS, *CelShade,
      *EdgeDetect, *EdgeDetectA, *EdgeMask;
  ShaderTech *LinearizeDepthRAWZ[2], *LinearizeDepth[6], *RebuildDepth[2], *DownSampleDepth, *ClearSkyVel,
      *Dither, *Combine, *CombineMS, *CombineSS, *CombineSSAlpha;
  ShaderTech *SunRaysPre, *SunRaysH, *SunRays, *SkyTF[4], *SkyT[6], *SkyAF[8], *SkyA[24];
  ShaderTech *Fog, *Fog1;
  ShaderTech *ShdDir[24], *ShdPnt[2], *ShdCone[2], *ShdsDir, *ShdsDirS, *ShdsPnt, *ShdsPntS, *ShdBlur[4];
  ShaderTech *LightDir[8], *LightPnt[8], *LightSqr[8], *LightCone[16], *ColLight[6];
  ShaderTech *EdgeSoften, *EdgeSoftenF, *EdgeSoftenEdgeDetect, *EdgeSoftenCalcDist, *EdgeSoftenApply;
  ShaderTech *ParticleFlat, *ParticleCol, *ParticleDraw, *ParticleTex[12], *Decal, *DecalN, *DecalP;
  ShaderTech *BloomDS[8], *Bloom, *BloomD;

  // Chooses the folder, loads "Main" (fatal when it cannot), looks everything up, binds the
  // renderer's images and fills the sampler presets.
  Bool load();
  void getAll();
  // Binds the renderer's render targets to their texture slots.
  void bindRendererImages();
  // The display's shader-model choices; nothing of the main file depends on them yet.
  void setShaderModelFlags();
};

extern MainShaderClass MainShader;
// The folder of the shader files for the shader model in use ("Shader\3\").
extern Str ShaderFolder;

// The folder of a shader model: 4 and up "Shader\4\", 3, 2, else "Shader\GL\".
const Char* ShaderFolderOf(Int shaderModel);

// Empties the main shader file and every file of the shader cache (display delete).
void ShaderCacheClear();

// "VtxNrmMulAdd": (2, -1) for normals stored as unsigned bytes, else (1, 0).
void SetVtxNrmMulAdd(Bool unsignedNormals);

// Full-screen draws with the main shader: a colour, an image, an image with a colour.
void DrawColorRect(const Vec4& color, const Rect* rect = nullptr);
void DrawImage(const Image* image, const Rect* rect = nullptr);
void DrawImageColor(const Image* image, const Color& color, const Rect* rect = nullptr);

}  // namespace OE
