/*
 * Loads the main shader file, looks up the texture slots, constants and techniques the engine
 * draws with, and offers a few simple draws on top. MainShaderClass::load sets the folder, reads
 * the file, runs getAll, binds the renderer's images and fills the sampler presets, in that order.
 * Families of techniques are named by short patterns, which Expand turns into a list whose order
 * decides the array index of each member. ShaderCacheClear undoes the loading for the main file
 * and the effect files.
 */
#include "engine/graphics/shader_main.h"
#include "engine/graphics/shader_effects.h"

#include "engine/app/display.h"
#include "engine/app/fatal.h"
#include "engine/core/chars.h"
#include "engine/graphics/mesh_tech.h"
#include "engine/graphics/shader_effects.h"
#include "engine/graphics/image.h"
#include "engine/math/color.h"
#include "engine/math/vec.h"
#include "engine/render/renderer.h"

namespace OE {

// Being a global, it starts with all its pointers null, which is what the null tests in the
// functions below rely on before the first load.
MainShaderClass MainShader;
// Shader::load puts this in front of each file name, so MainShaderClass::load must set it before
// the effect shaders load their files.
Str ShaderFolder;

namespace {

// Appends the expansions of pattern[at..] to every prefix.
void Expand(const Char8* p, NarrowStr prefix, _Memc<NarrowStr>& out) {
  while (*p && *p != '[' && *p != '{' && *p != '(') prefix += *p++;
  // With no part left, the prefix is a finished name.
  if (!*p) {
    out.add(prefix);
    return;
  }
  Char8 close = *p == '[' ? ']' : *p == '{' ? '}' : ')';
  const Char8* end = p + 1;
  while (*end && *end != close) end++;
  // A part without its closing sign runs to the end of the pattern, and rest then points at the
  // final zero, so the recursion still ends.
  const Char8* rest = *end ? end + 1 : end;
  if (*p == '[') {
    NarrowStr with = prefix;
    for (const Char8* c = p + 1; c < end; c++) with += *c;
    // The branch with the text comes first, and the later parts vary fastest: "A[X][Y]" gives AXY,
    // AX, AY, A. Swapping the two calls would move the members to other array slots.
    Expand(rest, with, out);
    Expand(rest, prefix, out);
    return;
  }
  Char8 sep = *p == '{' ? ',' : '|';
  const Char8* item = p + 1;
  for (;;) {
    const Char8* stop = item;
    while (stop < end && *stop != sep) stop++;
    NarrowStr next = prefix;
    for (const Char8* c = item; c < stop; c++) next += *c;
    Expand(rest, next, out);
    // The test follows the expansion so that an empty last item still counts: "(AA|A|)" gives AA,
    // A and the empty text.
    if (stop >= end) break;
    item = stop + 1;
  }
}

ShaderImage* Img(const Char8* name) { return GetShaderImage(name); }
ShaderParam* Par(const Char8* name) { return GetShaderParam(name); }
// Req ends the program when the technique is missing, while Opt gives null. Both search the main
// file, so it must be loaded first.
ShaderTech* Req(const Char8* name) { return MainShader.shader.getTech(name); }
ShaderTech* Opt(const Char8* name) { return MainShader.shader.findTech(name); }

template <Int N>
void Family(const Char8* pattern, ShaderTech* (&slots)[N], Bool required) {
  GetShaderTechFamily(MainShader.shader, pattern, slots, required);
}

void SetSampler(ShaderSampler& s, UInt filter, UInt u, UInt v, UInt w) {
  s.filterMin = s.filterMag = filter;
  s.addressU = u;
  s.addressV = v;
  s.addressW = w;
}

}  // namespace

_Memc<NarrowStr> ShaderNameFamily(const Char8* pattern) {
  _Memc<NarrowStr> out;
  // A null pattern gives an empty list; a pattern without parts gives just itself.
  if (pattern) Expand(pattern, NarrowStr(), out);
  return out;
}

const Char* ShaderFolderOf(Int shaderModel) {
  // Versions above 4 share the folder of 4, and anything below 2 falls through to GL.
  if (shaderModel >= 4) return u"Shader\\4\\";
  if (shaderModel == 3) return u"Shader\\3\\";
  if (shaderModel == 2) return u"Shader\\2\\";
  return u"Shader\\GL\\";
}

Bool MainShaderClass::load() {
  ShaderFolder = ShaderFolderOf(D.shaderModel);
  if (!shader.load(Str(u"Main"))) Exit("Can't load the Main Shader");
  // getAll must run before the binding, which writes through the slot pointers it looks up.
  getAll();
  bindRendererImages();
  // getAll has already handed out addresses of presets 1 and 6, so filling them here still reaches
  // those slots. Preset 4 wraps only along U, and preset 6 is the only one that reads single
  // points instead of blending.
  SetSampler(ShaderSamplers[0], D3DTEXF_LINEAR, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP);
  SetSampler(ShaderSamplers[1], D3DTEXF_LINEAR, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP);
  SetSampler(ShaderSamplers[2], D3DTEXF_LINEAR, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP);
  SetSampler(ShaderSamplers[3], D3DTEXF_LINEAR, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP);
  SetSampler(ShaderSamplers[4], D3DTEXF_LINEAR, D3DTADDRESS_WRAP, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP);
  SetSampler(ShaderSamplers[5], D3DTEXF_LINEAR, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP);
  SetSampler(ShaderSamplers[6], D3DTEXF_POINT, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP);
  return true;
}

// Repeats the look-ups for the file now loaded, so pointers from an earlier file are replaced.
// Each technique look-up also creates its shader objects, which needs a display. Family patterns
// and array sizes belong together: changing a pattern changes which index means which variant.
void MainShaderClass::getAll() {
  // 1. Texture slots.
  Col = Img("Col"), Col1 = Img("Col1"), Col2 = Img("Col2"), Col3 = Img("Col3");
  Nrm = Img("Nrm"), Nrm1 = Img("Nrm1"), Nrm2 = Img("Nrm2"), Nrm3 = Img("Nrm3");
  Det = Img("Det"), Det1 = Img("Det1"), Det2 = Img("Det2"), Det3 = Img("Det3");
  Mac = Img("Mac"), Mac1 = Img("Mac1"), Mac2 = Img("Mac2"), Mac3 = Img("Mac3");
  Rfl = Img("Rfl"), Lum = Img("Lum"), ShdMap = Img("ShdMap"), ShdMap1 = Img("ShdMap1"), Fur = Img("Fur");
  Pos = Img("Pos"), ColMS = Img("ColMS"), NrmMS = Img("NrmMS"), LumMS = Img("LumMS"), PosMS = Img("PosMS");
  DepthMS = Img("DepthMS"), Cub = Img("Cub"), Vol = Img("Vol"), Vol1 = Img("Vol1");
  ShdMap->sampler = &ShaderSamplers[1];
  ShdMap1->sampler = &ShaderSamplers[1];
  Pos->sampler = &ShaderSamplers[6];

  // 2. Constants.
  PixSize = Par("PixSize"), ImgSize = Par("ImgSize"), RTSizeI = Par("RTSizeI"), Coords = Par("Coords");
  Viewport = Par("Viewport"), PixelOffset = Par("PixelOffset"), MatrixAngVelCam = Par("MatrixAngVelCam");
  MatrixAngVel = Par("MatrixAngVel"), MatrixVel = Par("MatrixVel"), MatrixOC = Par("MatrixOC");
  MatrixVel0 = Par("MatrixVel[0]"), MatrixOC0 = Par("MatrixOC[0]"), MatrixCam = Par("MatrixCam");
  MatrixProj = Par("MatrixProj"), ClipPlane = Par("ClipPlane"), Material = Par("Material");
  MultiMaterial[0] = Par("MultiMaterial0"), MultiMaterial[1] = Par("MultiMaterial1");
  MultiMaterial[2] = Par("MultiMaterial2"), MultiMaterial[3] = Par("MultiMaterial3");
  Light_dir = Par("Light_dir"), Light_point = Par("Light_point"), Light_sqr = Par("Light_sqr");
  Light_cone = Par("Light_cone"), Step = Par("Step");
  Color[0] = Par("Color[0]"), Color[1] = Par("Color[1]"), Color[2] = Par("Color[2]"), Color[3] = Par("Color[3]");
  Highlight = Par("Highlight"), BehindBias = Par("BehindBias"), VtxSkinning = Par("VtxSkinning");
  VtxHeightmap = Par("VtxHeightmap"), VtxNrmMulAdd = Par("VtxNrmMulAdd");
  // Must follow the look-up of VtxNrmMulAdd, since the call does nothing while that pointer is
  // null.
  SetVtxNrmMulAdd(true);
  FontShadow = Par("FontShadow"), FontPow = Par("FontPow"), FontShade0 = Par("FontShade0");
  FontShade1 = Par("FontShade1"), LightMapScale = Par("LightMapScale"), LightMapColAdd = Par("LightMapColAdd");
  LightMapSpecular = Par("LightMapSpecular"), BendTime = Par("BendTime"), BumpAspectSteps = Par("BumpAspectSteps");

  // 3. Local fog and volumes.
  FogBox = Opt("FogBox"), FogBox0 = Opt("FogBox0"), FogBox1 = Opt("FogBox1");
  FogHgt = Opt("FogHgt"), FogHgt0 = Opt("FogHgt0"), FogHgt1 = Opt("FogHgt1");
  FogBall = Opt("FogBall"), FogBall0 = Opt("FogBall0"), FogBall1 = Opt("FogBall1");
  Volume = Par("Volume");
  Volume0 = Opt("Volume0"), Volume1 = Opt("Volume1"), Volume2 = Opt("Volume2");

  // 4. 2D, text and screen-space techniques.
  Draw2DFlat = Req("Draw2DFlat"), Draw3DFlat = Req("Draw3DFlat"), Draw2DCol = Req("Draw2DCol");
  Draw3DCol = Req("Draw3DCol"), DrawTex = Req("DrawTex"), DrawTexC = Req("DrawTexC");
  DrawTexX = Opt("DrawTexX"), DrawTexZ = Opt("DrawTexZ"), DrawTexW = Opt("DrawTexW"), DrawTexNrm = Opt("DrawTexNrm");
  DrawTexHq = Req("DrawTexHq"), DrawMask = Req("DrawMask"), FontH = Req("FontH"), Bilb = Req("Bilb");
  Laser = Req("Laser"), LaserN = Req("LaserN"), Simple = Req("Simple"), SetCol = Req("SetCol");
  Draw = Req("Draw"), DrawC = Req("DrawC"), Blend = Req("Blend");
  DrawMs1 = Opt("DrawMs1"), DrawMsAvg = Opt("DrawMsAvg"), DrawMsPs = Opt("DrawMsPs");
  DownSample = Req("DownSample"), DownSampleC = Req("DownSampleC"), BlurX = Req("BlurX"), BlurY = Req("BlurY");
  MaxX = Req("MaxX"), MaxY = Req("MaxY"), ColTrans = Req("ColTrans"), ColTransHB = Req("ColTransHB");
  ColTransHSB = Req("ColTransHSB"), Ripple = Req("Ripple"), RippleF = Req("RippleF"), Titles = Req("Titles");
  Fade = Req("Fade"), Outline = Req("Outline"), OutlineSS = Req("OutlineSS"), CelShade = Req("CelShade");
  EdgeDetect = Req("EdgeDetect"), EdgeDetectA = Req("EdgeDetectA"), EdgeMask = Req("EdgeMask");

  // 5. Depth.
  Family("LinearizeDepthRAWZ[P]", LinearizeDepthRAWZ, false);
  // P comes first, then the numbers downwards, so the slot is 2 - n, plus 3 without P:
  // LinearizeDepth1 is slot 4. A missing member leaves null in its slot and does not shift the
  // others.
  Family("LinearizeDepth[P]{2,1,0}", LinearizeDepth, false);
  Family("RebuildDepth[P]", RebuildDepth, false);
  DownSampleDepth = Opt("DownSampleDepth"), ClearSkyVel = Opt("ClearSkyVel"), Dither = Opt("Dither");
  Combine = Req("Combine"), CombineMS = Opt("CombineMS"), CombineSS = Req("CombineSS");
  CombineSSAlpha = Req("CombineSSAlpha");

  // 6. Sky and sun.
  Sun = Par("Sun"), SkyDnsExp = Par("SkyDnsExp"), SkyHorExp = Par("SkyHorExp"), SkyBoxBlend = Par("SkyBoxBlend");
  SkyHorCol = Par("SkyHorCol"), SkySkyCol = Par("SkySkyCol"), SkyStarOrn = Par("SkyStarOrn");
  SkyFracMad = Par("SkyFracMad"), SkyDnsMad = Par("SkyDnsMad"), SkySunHighlight = Par("SkySunHighlight");
  SkySunPos = Par("SkySunPos");
  SunRaysPre = Req("SunRaysPre"), SunRaysH = Req("SunRaysH"), SunRays = Req("SunRays");
  Family("SkyTF{2,1}[C]", SkyTF, false);
  Family("SkyT{2,1}{2,1,0}", SkyT, false);
  Family("SkyAF[V][S][C]", SkyAF, false);
  // Leaving out V adds 12 to the slot, S adds 6 and D adds 3, then comes 2 - n. SkyAS1 is 12 + 3 +
  // 1 = 16.
  Family("SkyA[V][S][D]{2,1,0}", SkyA, false);

  // 7. Fog.
  FogColor_Density = Par("FogColor_Density"), LocalFogColor_Density = Par("LocalFogColor_Density");
  LocalFogInside = Par("LocalFogInside");
  Fog = Req("Fog"), Fog1 = Opt("Fog1");
  VertexFogMad = Par("VertexFogMad"), VertexFogColor = Par("VertexFogColor");

  // 8. Shadows.
  for (Int i = 5; i >= 0; i--) ShdStep[i] = Par((NarrowStr("ShdStep[") + i + "]").data);
  ShdsVec = Par("ShdsVec"), ShdsRange = Par("ShdsRange"), ShdJitterD = Par("ShdJitterD");
  ShdJitter = Par("ShdJitter"), ShdRange = Par("ShdRange"), ShdRangeMul = Par("ShdRangeMul");
  ShdRangeAdd = Par("ShdRangeAdd"), ShdMatrix = Par("ShdMatrix"), ShdMatrix4 = Par("ShdMatrix4");
  for (Int i = 5; i >= 0; i--) ShdMatrix6[i] = Par((NarrowStr("ShdMatrix6[") + i + "]").data);
  {
    // The 12 names fill 24 slots, two neighbours each: ShdDir3 is name 5 and goes to slots 10 and
    // 11. This loop has no bound check against the array, so a longer pattern needs a larger
    // ShdDir.
    _Memc<NarrowStr> names = ShaderNameFamily("ShdDir{1,2,3,4,5,6}[C]");
    for (Int i = 0; i < names.count; i++) ShdDir[2 * i] = ShdDir[2 * i + 1] = Opt(names[i].data);
  }
  // Both slots get the same technique, so either index works.
  ShdPnt[0] = ShdPnt[1] = Opt("ShdPnt");
  ShdCone[0] = ShdCone[1] = Opt("ShdCone");
  ShdsDir = Req("ShdsDir"), ShdsDirS = Req("ShdsDirS"), ShdsPnt = Req("ShdsPnt"), ShdsPntS = Req("ShdsPntS");
  Family("ShdBlur[H][W]", ShdBlur, true);

  // 9. Deferred lights.
  Family("LightDir[S][M][W]", LightDir, false);
  Family("LightPnt[S][M][W]", LightPnt, false);
  Family("LightSqr[S][M][W]", LightSqr, false);
  Family("LightCone[S][I][M][W]", LightCone, false);
  // The numbers rise here, unlike in most families above: ColLight1 is slot 3, after 0C, 0 and 1C.
  Family("ColLight{0,1,2}[C]", ColLight, false);

  // 10. Edge smoothing.
  EdgeSoften = Req("EdgeSoften"), EdgeSoftenF = Req("EdgeSoftenF");
  // These three are required except on shader model 2, where they stay null and must be tested
  // before use.
  if (D.shaderModel != 2) {
    EdgeSoftenEdgeDetect = Req("EdgeSoftenEdgeDetect");
    EdgeSoftenCalcDist = Req("EdgeSoftenCalcDist");
    EdgeSoftenApply = Req("EdgeSoftenApply");
  } else {
    // Not left pointing into a file loaded before for another shader model.
    EdgeSoftenEdgeDetect = EdgeSoftenCalcDist = EdgeSoftenApply = nullptr;
  }

  // 11. Particles and decals.
  ParticleFrames = Par("ParticleFrames");
  ParticleFlat = Req("ParticleFlat"), ParticleCol = Req("ParticleCol"), ParticleDraw = Req("ParticleDraw");
  // Three endings per pair of letters: leaving out P adds 6 and S adds 3, so ParticleTexSA is slot
  // 7.
  Family("ParticleTex[P][S](AA|A|)", ParticleTex, true);
  DecalParams = Par("DecalParams"), OverlayParams = Par("OverlayParams");
  Decal = Req("Decal"), DecalN = Req("DecalN"), DecalP = Req("DecalP");

  // 12. Bloom.
  Family("Bloom[G]DS[C][H]", BloomDS, true);
  Bloom = Req("Bloom"), BloomD = Req("BloomD");
}

// The slots keep addresses of the renderer's images. They follow later changes to the same Image
// object, but if the renderer switched to another object this would have to run again.
void MainShaderClass::bindRendererImages() {
  Renderer& r = TheRenderer;
  if (Pos) Pos->image = &r.linearDepth();
  if (NrmMS) NrmMS->image = &r.colB();
  if (LumMS) LumMS->image = &r.lightBuffer();
  if (PosMS) PosMS->image = &r.linearDepthMS();
  if (DepthMS) DepthMS->image = &r.depth;
  // The renderer keeps its shadow map in one image: a depth texture on shader model 3 and up,
  // a cube below.
  if (ShdMap) ShdMap->image = &r.shadowMap;
}

void MainShaderClass::setShaderModelFlags() {}

// Deleting the files frees the techniques and releases their shader objects, so the holders of
// pointers to them are cleared in the same call. Constants are not part of a Shader and outlive
// it: when a file is read again, its constants are compared with the existing entries and keep
// their current values.
void ShaderCacheClear() {
  MainShader.shader.del();
  ShaderCache.del();
  ForgetEffectShaders();
  ClearMeshTechSets();  // their techniques went with the files
  // The effect shaders look their files up again on next use.
  AOShader = {}, CloudsShader = {}, VolCloudsShader = {}, VolLightsShader = {}, HdrShader = {};
  MotionBlurShader = {}, DofShader = {}, WaterShader = {};
}

void SetVtxNrmMulAdd(Bool unsignedNormals) {
  // The pair is a factor and an addend: with (2, -1) a stored 0 becomes -1, 0.5 becomes 0 and 1
  // stays 1, while (1, 0) changes nothing.
  if (MainShader.VtxNrmMulAdd) MainShader.VtxNrmMulAdd->set(unsignedNormals ? Vec2(2, -1) : Vec2(1, 0));
}

void DrawColorRect(const Vec4& color, const Rect* rect) {
  // SetCol is a required technique, so it is null only before loading; once it is set, Color[0]
  // has been looked up too.
  if (!MainShader.SetCol) return;
  MainShader.Color[0]->set(color);
  MainShader.SetCol->draw(nullptr, rect);
}

void DrawImage(const Image* image, const Rect* rect) {
  if (MainShader.Draw) MainShader.Draw->draw(image, rect);
}

void DrawImageColor(const Image* image, const OE::Color& color, const Rect* rect) {
  if (!MainShader.DrawC) return;
  MainShader.Color[0]->set(color);
  // Color[1] is shared with other draws, so it is set to zero here to keep a value left by an
  // earlier one out of this draw.
  MainShader.Color[1]->set(Vec4(0, 0, 0, 0));
  MainShader.DrawC->draw(image, rect);
}

}  // namespace OE
