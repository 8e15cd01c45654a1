// Constants and texture slots of every shader file, declared once so that all files agree,
// and the helpers every stage may use. Structure members name their byte offsets in the
// engine record that is copied into them.

// ---- 2D, text and screen-space drawing
//@const float2 PixSize = 1 1
//@const float4 ImgSize
//@const float2 RTSizeI
//@const float4 Coords = 1 1 0 0
//@const struct Viewport size=96 { float2 range @0; float2 min @8; float2 max @16; float2 center @24; float2 size @32; float2 sizeFov @40; float2 fovMul @48; float2 fovAdd @56; float2 fovMulSize @64; float2 fovAddSize @72; float2 posToTexMul @80; float2 posToTexAdd @88 }
//@const float2 PixelOffset
//@const float4 Color[4] = 1 1 1 1  0 0 0 0  0 0 0 0  0 0 0 0
//@const float Step
//@const float FontShadow
//@const float FontPow = 1
//@const float FontShade0 = 1
//@const float FontShade1 = 1
//@const float2 VtxNrmMulAdd = 2 -1

// ---- matrices and skinning
//@const float3 MatrixAngVelCam
//@const float3 MatrixAngVel
//@const float3 MatrixVel[60]
//@const float3x4 MatrixOC[60]
//@const float3x4 MatrixCam = 1 0 0 0  0 1 0 0  0 0 1 0
//@const float4x4 MatrixProj = 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1
//@const float4 ClipPlane
//@const float AllowBackFlip = -1
//@const float VtxSkinning
//@const float4 VtxHeightmap
//@const float BendTime

// ---- materials
//@const struct Material size=64 { float4 color @0; float3 lightMapColor @16; float specular @28; float param1 @32; float glow @36; float normal @40; float bump @44; float param2 @48; float detScale @52; float detPower @56; float param3 @60 }
//@const struct MultiMaterial0 size=96 { float4 v0 @0; float4 v1 @16; float4 v2 @32; float4 v3 @48; float4 v4 @64; float4 v5 @80 }
//@const struct MultiMaterial1 size=96 { float4 v0 @0; float4 v1 @16; float4 v2 @32; float4 v3 @48; float4 v4 @64; float4 v5 @80 }
//@const struct MultiMaterial2 size=96 { float4 v0 @0; float4 v1 @16; float4 v2 @32; float4 v3 @48; float4 v4 @64; float4 v5 @80 }
//@const struct MultiMaterial3 size=96 { float4 v0 @0; float4 v1 @16; float4 v2 @32; float4 v3 @48; float4 v4 @64; float4 v5 @80 }
//@const float4 Highlight
//@const float BehindBias
//@const float LightMapScale
//@const float3 LightMapColAdd
//@const float LightMapSpecular
//@const float4 BumpAspectSteps

// ---- lights (in camera space: Light_dir's dir points towards the light; Light_cone's x and y
// are the cone's sideways axes divided by its spread, z points back towards the apex)
//@const struct Light_dir size=36 { float vol @0; float2 volParams @4; float3 dir @12; float3 color @24 }
//@const struct Light_point size=36 { float power @0; float vol @4; float volParam @8; float3 pos @12; float3 color @24 }
//@const struct Light_sqr size=36 { float power @0; float vol @4; float volParam @8; float3 pos @12; float3 color @24 }
//@const struct Light_cone size=84 { float3 x @0; float3 y @12; float3 z @24; float range @36; float angle @40; float2 params @44; float vol @52; float volParam @56; float3 pos @60; float3 color @72 }
//@const float Light_point_range

// ---- volumes, sky, sun and fog
//@const float4 Volume
//@const struct Sun size=32 { float2 pos @0; float3 dir @8; float3 color @20 }
//@const float SkyDnsExp = 1
//@const float SkyHorExp = 4
//@const float SkyBoxBlend = 0.5
//@const float4 SkyHorCol = 0.4 0.48 0.64 1
//@const float4 SkySkyCol = 0.27 0.34 0.49 0.9
//@const float3x4 SkyStarOrn = 1 0 0 0  0 1 0 0  0 0 1 0
//@const float2 SkyFracMad = 0 1
//@const float2 SkyDnsMad
//@const float4 SkySunHighlight
//@const float3 SkySunPos
//@const float4 FogColor_Density
//@const float4 LocalFogColor_Density
//@const float LocalFogInside
//@const float2 VertexFogMad
//@const float3 VertexFogColor

// ---- shadows
//@const float ShdStep[6]
//@const float3 ShdsVec
//@const float2 ShdsRange
//@const float2 ShdJitterD
//@const float4 ShdJitter
//@const float ShdRange
//@const float ShdRangeMul
//@const float ShdRangeAdd
//@const float3x4 ShdMatrix
//@const float4x4 ShdMatrix4
//@const float4x4 ShdMatrix6[6]
//@const float3 VolMax = 1 1 1

// ---- particles, decals, overlays
//@const float2 ParticleFrames
//@const float4 DecalParams
//@const float4 OverlayParams
//@const float3x4 OverlayMatrix = 1 0 0 0  0 1 0 0  0 0 1 0

// ---- effect settings (the display sends them when these constants exist)
//@const float BloomOriginal = 1
//@const float BloomScale = 0.3
//@const float BloomCut = 0.09
//@const float2 BloomContrast = 1 0
//@const float AmbContrast = 1.2
//@const float AmbRange = 0.3
//@const float AmbScale = 2.5
//@const float AmbBias = 0.3
//@const float4 AmbColor = 0.4 0.4 0.4 1
//@const float MotionScale_2 = 0.02
//@const float HdrExposure = 0.75
//@const float HdrContrast = 5
//@const float HdrMaxDark = 0.1
//@const float HdrMaxBright = 2
//@const float DofPower = 1
//@const float DofZ
//@const float DofRange = 30
//@const float TesselationDensity = 60
//@const float GrassRangeSqr = 2500

// ---- effect files
//@const float2 NrmSize
//@const float2 PixMul
//@const struct CL[4] size=32 { float4 color @0; float2 scale @16; float2 position @24 }
//@const float LCScaleY = 1.05
//@const float LCMaskContrast = 4
//@const struct Cloud size=72 { float scale @0; float density @4; float coverage @8; float thickness @12; float height @16; float3 offset @20; float3 color @32; float3 lightColor @44; float4 extra @56 }

// ---- texture slots
//@image Col 2D
//@image Col1 2D
//@image Col2 2D
//@image Col3 2D
//@image Nrm 2D
//@image Nrm1 2D
//@image Nrm2 2D
//@image Nrm3 2D
//@image Det 2D
//@image Det1 2D
//@image Det2 2D
//@image Det3 2D
//@image Mac 2D
//@image Mac1 2D
//@image Mac2 2D
//@image Mac3 2D
//@image Rfl Cube
//@image Lum 2D
//@image ShdMap 2D
//@image ShdMap1 2D
//@image Fur 2D
//@image Pos 2D
//@image ColMS 2D
//@image NrmMS 2D
//@image LumMS 2D
//@image PosMS 2D
//@image DepthMS 2D
//@image Cub Cube
//@image Vol 3D
//@image Vol1 3D

// Screen units to clip space: coords = "Coords" (scale x, y, offset x, y).
vec4 ScreenToClip(vec2 p, vec4 coords) { return vec4(p * coords.xy + coords.zw, 0.0, 1.0); }

// A world position into camera space by the camera matrix given as three rows of its
// transposed form (x[r], y[r], z[r], pos[r]).
vec3 WorldToView(vec3 p, vec4 r0, vec4 r1, vec4 r2) {
  vec3 d = p - vec3(r0.w, r1.w, r2.w);
  return vec3(dot(d, vec3(r0.x, r1.x, r2.x)), dot(d, vec3(r0.y, r1.y, r2.y)), dot(d, vec3(r0.z, r1.z, r2.z)));
}

// A camera-space position through the projection given as the four rows of its transpose.
// The x and y offsets of its last row hold Direct3D's half-pixel shift, which GL does not
// need: it samples at pixel centres.
vec4 ViewToClip(vec3 v, vec4 c0, vec4 c1, vec4 c2, vec4 c3) {
  vec4 p = vec4(v, 1.0);
  return vec4(dot(v, c0.xyz), dot(v, c1.xyz), dot(p, c2), dot(p, c3));
}

vec3 RgbToHsb(vec3 c) {
  vec4 k = vec4(0.0, -1.0 / 3.0, 2.0 / 3.0, -1.0);
  vec4 p = mix(vec4(c.bg, k.wz), vec4(c.gb, k.xy), step(c.b, c.g));
  vec4 q = mix(vec4(p.xyw, c.r), vec4(c.r, p.yzx), step(p.x, c.r));
  float d = q.x - min(q.w, q.y);
  return vec3(abs(q.z + (q.w - q.y) / (6.0 * d + 1e-10)), d / (q.x + 1e-10), q.x);
}

vec3 HsbToRgb(vec3 c) {
  vec3 p = abs(fract(c.xxx + vec3(1.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0);
  return c.z * mix(vec3(1.0), clamp(p - 1.0, 0.0, 1.0), c.y);
}

// ---- lights: what a light adds at the camera-space point p with the unit normal n (the
// stages pass the members of "Light_dir", "Light_point", "Light_sqr" or "Light_cone")

// Directional: toLight is the unit direction towards the light.
vec3 LitDir(vec3 n, vec3 toLight, vec3 color) { return color * max(dot(n, toLight), 0.0); }

// Quadratic falloff: power over the squared distance, less the 8/255 it has at its reach.
vec3 LitPoint(vec3 p, vec3 n, vec3 pos, float power, vec3 color) {
  vec3 d = pos - p;
  float d2 = max(dot(d, d), 1e-6);
  return color * (max(power / d2 - 8.0 / 255.0, 0.0) * max(dot(n, d * inversesqrt(d2)), 0.0));
}

// Square falloff down to nothing at the range.
vec3 LitSqr(vec3 p, vec3 n, vec3 pos, float range, vec3 color) {
  vec3 d = pos - p;
  float d2 = max(dot(d, d), 1e-6);
  float f = max(1.0 - d2 / max(range * range, 1e-6), 0.0);
  return color * (f * f * max(dot(n, d * inversesqrt(d2)), 0.0));
}

// Cone: x and y are its sideways axes over its spread, z points back to the apex; uv gets the
// point's place across the cone (-1..1 at its edge), for a projected image.
vec3 LitCone(vec3 p, vec3 n, vec3 x, vec3 y, vec3 z, vec3 apex, float range, vec3 color, out vec2 uv) {
  vec3 d = p - apex;
  float along = -dot(d, z);
  uv = vec2(dot(d, x), dot(d, y)) / max(along, 1e-6);
  if (along <= 0.0) return vec3(0.0);
  float side = max(1.0 - dot(uv, uv), 0.0);
  float f = max(1.0 - along / max(range, 1e-6), 0.0);
  float d2 = max(dot(d, d), 1e-6);
  return color * (side * f * f * max(dot(n, -d * inversesqrt(d2)), 0.0));
}


// ---- shadows: the lookups the stages share (they pass the constants they read)

// How lit a point is by one tile of a depth atlas: q is the point through the tile's matrix
// (atlas x, y, depth, w); the four texels around it are compared with its depth and blended
// by its place among them, spread by the jitter (in texels).
float ShadowTile(sampler2D map, vec4 q, vec2 jitter) {
  vec3 t = q.xyz / q.w;
  vec2 size = vec2(textureSize(map, 0));
  vec2 f = t.xy * size - 0.5 + jitter;
  vec2 base = floor(f), w = f - base;
  vec2 texel = 1.0 / size;
  vec2 uv = (base + 0.5) * texel;
  float a = step(t.z, texture(map, uv).x);
  float b = step(t.z, texture(map, uv + vec2(texel.x, 0.0)).x);
  float c = step(t.z, texture(map, uv + vec2(0.0, texel.y)).x);
  float d = step(t.z, texture(map, uv + texel).x);
  return mix(mix(a, b, w.x), mix(c, d, w.x), w.y);
}

// The tile a point light's view sees the light-relative vector v in: 0 +x, 1 -x, 2 +y, 3 -y,
// 4 +z, 5 -z.
int ShadowCubeSlot(vec3 v) {
  vec3 a = abs(v);
  if (a.z >= a.x && a.z >= a.y) return v.z >= 0.0 ? 4 : 5;
  if (a.x >= a.y) return v.x >= 0.0 ? 0 : 1;
  return v.y >= 0.0 ? 2 : 3;
}

// Whether atlas coordinates lie inside a slot's tile (2 columns, 3 rows).
bool ShadowInTile(vec2 uv, int slot) {
  vec2 lo = vec2(float(slot & 1) * 0.5, float(slot >> 1) / 3.0);
  return all(greaterThanEqual(uv, lo)) && all(lessThan(uv, lo + vec2(0.5, 1.0 / 3.0)));
}

// The atlas slot of a directional split.
int ShadowSplitSlot(int split) { return split < 2 ? split + 4 : split - 2; }

// Shadows fade out towards the shadow range: the lit amount raised by the fade at depth z.
float ShadowFade(float lit, float z, float mul, float add) { return mix(lit, 1.0, clamp(z * mul + add, 0.0, 1.0)); }

// ---- stages every file may name (they come last: lines after a stage belong to it)

// The full-screen quad of the batch's full-screen draws: clip-space position and texture
// coordinates as they are.
//@vs Quad
layout(location = OE_ATTR_POSITION0) in vec2 aPos;
layout(location = OE_ATTR_TEXCOORD0) in vec2 aUV;
out vec2 vUV;
void main() {
  gl_Position = vec4(aPos, 0.0, 1.0);
  vUV = aUV;
}

// A mesh part's vertex (every mesh shader file). Positions and directions go to camera
// space through the 60 object matrices "MatrixOC" (three rows each): with SKIN through the
// two bones of the vertex (bytes 0 and 1 of its bone indexes, the first weighted by its
// blend weight), else through the first. Packed normals and tangents arrive as unsigned
// bytes and are unpacked by "VtxNrmMulAdd" (2, -1), plain ones pass with (1, 0); the
// tangent's w is the binormal's sign, a stored binormal wins over the computed one. FX bends
// the position: 1 grass (by height), 2 a leaf around its second position, 3 the same scaled
// by the point size. Outputs only for what the pixel stage reads: VS_UV (the first texture
// coordinates), VS_LM (1: light map on the first, 2: on the second), VS_NRM, VS_TAN,
// VS_COL (vertex colour), VS_MATW (material weights), VS_POS (the camera-space position).
//@vs Mesh
layout(location = OE_ATTR_POSITION0) in vec3 aPos;
layout(location = OE_ATTR_NORMAL0) in vec4 aNrm;
layout(location = OE_ATTR_TANGENT0) in vec4 aTan;
layout(location = OE_ATTR_BINORMAL0) in vec3 aBin;
layout(location = OE_ATTR_POSITION1) in vec3 aPos1;
layout(location = OE_ATTR_TEXCOORD0) in vec2 aUV0;
layout(location = OE_ATTR_TEXCOORD1) in vec2 aUV1;
layout(location = OE_ATTR_TEXCOORD2) in vec2 aUV2;
layout(location = OE_ATTR_BLENDINDICES0) in vec4 aBone;
layout(location = OE_ATTR_BLENDWEIGHT0) in float aWeight;
layout(location = OE_ATTR_PSIZE0) in float aSize;
layout(location = OE_ATTR_COLOR0) in vec4 aMatW;
layout(location = OE_ATTR_COLOR1) in vec4 aCol;
#ifndef SKIN
#define SKIN 0
#endif
#ifndef FX
#define FX 0
#endif
#ifndef FUR
#define FUR 0
#endif
#ifndef VS_UV
#define VS_UV 0
#endif
#ifndef VS_LM
#define VS_LM 0
#endif
#ifndef VS_NRM
#define VS_NRM 0
#endif
#ifndef VS_TAN
#define VS_TAN 0
#endif
#ifndef VS_COL
#define VS_COL 0
#endif
#ifndef VS_MATW
#define VS_MATW 0
#endif
#ifndef VS_POS
#define VS_POS 0
#endif
#if VS_POS
out vec3 vPos;
#endif
#if VS_UV || VS_LM
out vec2 vUV0;
#endif
#if VS_LM
out vec2 vUVL;
#endif
#if VS_NRM || VS_TAN
out vec3 vNrm;
#endif
#if VS_TAN
out vec3 vTan;
out vec3 vBin;
#endif
#if VS_COL
out vec4 vCol;
#endif
#if VS_MATW
out vec4 vMatW;
#endif
vec3 PointToView(vec3 p, int i) {
  vec4 q = vec4(p, 1.0);
  return vec3(dot(MatrixOC(i, 0), q), dot(MatrixOC(i, 1), q), dot(MatrixOC(i, 2), q));
}
vec3 DirToView(vec3 d, int i) {
  return vec3(dot(MatrixOC(i, 0).xyz, d), dot(MatrixOC(i, 1).xyz, d), dot(MatrixOC(i, 2).xyz, d));
}
void main() {
  vec3 pos = aPos;
#if FX == 1
  float swing = sin(BendTime * 1.7 + dot(aPos.xz, vec2(0.9, 1.3)));
  pos.xz += vec2(swing, swing * 0.6) * 0.05 * max(aPos.y, 0.0);
#elif FX >= 2
  float swing = sin(BendTime * 2.3 + dot(aPos1, vec3(1.1, 0.7, 1.3))) * 0.08;
  #if FX == 3
  swing *= aSize;
  #endif
  vec3 arm = aPos - aPos1;
  pos = aPos1 + vec3(arm.x * cos(swing) - arm.y * sin(swing), arm.x * sin(swing) + arm.y * cos(swing), arm.z);
#endif
  vec3 nrm = aNrm.xyz * VtxNrmMulAdd.x + VtxNrmMulAdd.y;
  vec4 tan = aTan * VtxNrmMulAdd.x + VtxNrmMulAdd.y;
#if FUR
  // A fur shell: pushed out along the normal by "Step" of the fur length, leaning with the
  // lean vector the blend pass puts in "MatrixVel".
  pos += (nrm + MatrixVel(0) * Step) * (Step * Material_detPower);
#endif
#if SKIN
  int b0 = clamp(int(aBone.x + 0.5), 0, 59), b1 = clamp(int(aBone.y + 0.5), 0, 59);
  float w = aWeight;
  vec3 v = PointToView(pos, b0) * w + PointToView(pos, b1) * (1.0 - w);
  #if VS_NRM || VS_TAN
  vec3 n = DirToView(nrm, b0) * w + DirToView(nrm, b1) * (1.0 - w);
  #endif
  #if VS_TAN
  vec3 t = DirToView(tan.xyz, b0) * w + DirToView(tan.xyz, b1) * (1.0 - w);
  vec3 b = DirToView(aBin, b0) * w + DirToView(aBin, b1) * (1.0 - w);
  #endif
#else
  vec3 v = PointToView(pos, 0);
  #if VS_NRM || VS_TAN
  vec3 n = DirToView(nrm, 0);
  #endif
  #if VS_TAN
  vec3 t = DirToView(tan.xyz, 0);
  vec3 b = DirToView(aBin, 0);
  #endif
#endif
  gl_Position = ViewToClip(v, MatrixProj(0), MatrixProj(1), MatrixProj(2), MatrixProj(3));
#if VS_POS
  vPos = v;
#endif
#if VS_UV || VS_LM
  vUV0 = aUV0;
#endif
#if VS_LM == 1
  vUVL = aUV0;
#elif VS_LM == 2
  vUVL = aUV1;
#endif
#if VS_NRM || VS_TAN
  vNrm = n;
#endif
#if VS_TAN
  vTan = t;
  vBin = dot(aBin, aBin) > 0.0 ? b : cross(n, t) * (tan.w < 0.0 ? -1.0 : 1.0);
#endif
#if VS_COL
  vCol = aCol;
#endif
#if VS_MATW
  vMatW = aMatW;
#endif
}

// A mesh part's colour: the material's colour and texture (COUNT > 1: the blended materials
// by the vertex's material weights), the alpha test (ALPHA), the vertex colour (COLOUR); with
// NORMAL under the display's ambient colour, and with SUN also lit by "Light_dir"; with LIT
// (a forward light pass, VS_POS) lit by the light LIGHT: 0 "Light_dir", 1 "Light_point",
// 2 "Light_sqr", 3 "Light_cone"; with GLOW (the solid sets) alpha is the glow instead.
//@ps MeshColor
#ifndef COUNT
#define COUNT 1
#endif
#ifndef TEX
#define TEX 0
#endif
#ifndef ALPHA
#define ALPHA 0
#endif
#ifndef COLOUR
#define COLOUR 0
#endif
#ifndef NORMAL
#define NORMAL 0
#endif
#ifndef SUN
#define SUN 0
#endif
#ifndef LIT
#define LIT 0
#endif
#if LIT
in vec3 vPos;
#endif
#if TEX
in vec2 vUV0;
#endif
#if NORMAL && (SUN || LIT)
in vec3 vNrm;
#endif
#if COLOUR
in vec4 vCol;
#endif
#if COUNT > 1
in vec4 vMatW;
#endif
layout(location = 0) out vec4 oC0;
void main() {
#if COUNT > 1
  // Materials blended by the vertex's weights.
  #if TEX
  #define MTEX(slot) texture(slot, vUV0)
  #else
  #define MTEX(slot) vec4(1.0)
  #endif
  vec4 c = MultiMaterial0_v0 * MTEX(Col) * vMatW.x + MultiMaterial1_v0 * MTEX(Col1) * vMatW.y;
  float total = vMatW.x + vMatW.y;
  #if COUNT > 2
  c += MultiMaterial2_v0 * MTEX(Col2) * vMatW.z;
  total += vMatW.z;
  #endif
  c /= max(total, 1.0 / 255.0);
#else
  vec4 c = Material_color;
  #if TEX
  c *= texture(Col, vUV0);
  #endif
#endif
#if ALPHA
  if (c.a < 0.5) discard;
#endif
#if COLOUR
  c *= vCol;
#endif
#if NORMAL && LIT
  vec3 n = normalize(vNrm);
  #if LIGHT == 0
  vec3 l = LitDir(n, Light_dir_dir, Light_dir_color);
  #elif LIGHT == 1
  vec3 l = LitPoint(vPos, n, Light_point_pos, Light_point_power, Light_point_color);
  #elif LIGHT == 2
  vec3 l = LitSqr(vPos, n, Light_sqr_pos, Light_sqr_power, Light_sqr_color);
  #else
  vec2 uv;
  vec3 l = LitCone(vPos, n, Light_cone_x, Light_cone_y, Light_cone_z, Light_cone_pos, Light_cone_range,
                   Light_cone_color, uv);
  #endif
  c.rgb *= AmbColor.rgb + l;
#elif NORMAL && SUN
  vec3 n = normalize(vNrm);
  c.rgb *= AmbColor.rgb + LitDir(n, Light_dir_dir, Light_dir_color);
#elif NORMAL
  c.rgb *= AmbColor.rgb;
#endif
#if GLOW
  // The glow into alpha for the bloom: the material's, or the blended materials' constant
  // glow by their weights.
  #if COUNT > 1
  float g = MultiMaterial0_v2.z * vMatW.x + MultiMaterial1_v2.z * vMatW.y;
    #if COUNT > 2
  g += MultiMaterial2_v2.z * vMatW.z;
    #endif
  c.a = g / max(total, 1.0 / 255.0);
  #else
  c.a = Material_glow;
  #endif
#endif
  oC0 = c;
}

// A mesh part's colour lit by a light whose shadow was drawn as maps: as MeshColor with LIT,
// times how lit the point is. SHD (the forward sets) picks the light: 0 to 2 "Light_dir" over
// 2, 4 or 6 splits, 3 "Light_point", 4 "Light_sqr", 5 "Light_cone"; without SHD (the blend
// sets) "Light_dir" over SPLITS splits. The directional split is the first whose end
// ("ShdStep") reaches the depth, its tile matrix "ShdMatrix6"; point lights pick one of six
// tiles by their place relative to the light ("ShdMatrix"); cones use "ShdMatrix4".
//@ps MeshShadowed
#ifndef COUNT
#define COUNT 1
#endif
#ifndef TEX
#define TEX 0
#endif
#ifndef ALPHA
#define ALPHA 0
#endif
#ifndef COLOUR
#define COLOUR 0
#endif
#ifdef SHD
  #if SHD < 3
    #define LIGHT 0
    #define SPLITS ((SHD + 1) * 2)
  #else
    #define LIGHT (SHD - 2)
  #endif
#else
  #define LIGHT 0
#endif
in vec3 vPos;
in vec3 vNrm;
#if TEX
in vec2 vUV0;
#endif
#if COLOUR
in vec4 vCol;
#endif
#if COUNT > 1
in vec4 vMatW;
#endif
layout(location = 0) out vec4 oC0;
void main() {
#if COUNT > 1
  #if TEX
  #define MTEX(slot) texture(slot, vUV0)
  #else
  #define MTEX(slot) vec4(1.0)
  #endif
  vec4 c = MultiMaterial0_v0 * MTEX(Col) * vMatW.x + MultiMaterial1_v0 * MTEX(Col1) * vMatW.y;
  float total = vMatW.x + vMatW.y;
  #if COUNT > 2
  c += MultiMaterial2_v0 * MTEX(Col2) * vMatW.z;
  total += vMatW.z;
  #endif
  c /= max(total, 1.0 / 255.0);
#else
  vec4 c = Material_color;
  #if TEX
  c *= texture(Col, vUV0);
  #endif
#endif
#if ALPHA
  if (c.a < 0.5) discard;
#endif
#if COLOUR
  c *= vCol;
#endif
  vec3 n = normalize(vNrm);
  vec4 q = vec4(vPos, 1.0);
  float lit = 1.0;
#if LIGHT == 0
  int i = 0;
  for (; i < SPLITS - 1; i++)
    if (vPos.z <= ShdStep(i)) break;
  vec4 t = vec4(dot(ShdMatrix6(i, 0), q), dot(ShdMatrix6(i, 1), q), dot(ShdMatrix6(i, 2), q), dot(ShdMatrix6(i, 3), q));
  if (vPos.z <= ShdStep(SPLITS - 1) && ShadowInTile(t.xy / t.w, ShadowSplitSlot(i)))
    lit = ShadowFade(ShadowTile(ShdMap, t, vec2(0.0)), vPos.z, ShdRangeMul, ShdRangeAdd);
  vec3 l = LitDir(n, Light_dir_dir, Light_dir_color);
#elif LIGHT == 3
  vec4 t = vec4(dot(ShdMatrix4(0), q), dot(ShdMatrix4(1), q), dot(ShdMatrix4(2), q), dot(ShdMatrix4(3), q));
  if (t.w > 0.0 && ShadowInTile(t.xy / t.w, 4)) lit = ShadowTile(ShdMap, t, ShdJitter.xy);
  vec2 uv;
  vec3 l = LitCone(vPos, n, Light_cone_x, Light_cone_y, Light_cone_z, Light_cone_pos, Light_cone_range,
                   Light_cone_color, uv);
#else
  vec3 v = vec3(dot(ShdMatrix(0), q), dot(ShdMatrix(1), q), dot(ShdMatrix(2), q));
  int s = ShadowCubeSlot(v);
  vec4 t = vec4(dot(ShdMatrix6(s, 0), q), dot(ShdMatrix6(s, 1), q), dot(ShdMatrix6(s, 2), q), dot(ShdMatrix6(s, 3), q));
  lit = ShadowTile(ShdMap, t, ShdJitter.xy);
  #if LIGHT == 1
  vec3 l = LitPoint(vPos, n, Light_point_pos, Light_point_power, Light_point_color);
  #else
  vec3 l = LitSqr(vPos, n, Light_sqr_pos, Light_sqr_power, Light_sqr_color);
  #endif
#endif
  c.rgb *= AmbColor.rgb + l * lit;
#if GLOW
  // The glow into alpha for the bloom: the material's, or the blended materials' constant
  // glow by their weights.
  #if COUNT > 1
  float g = MultiMaterial0_v2.z * vMatW.x + MultiMaterial1_v2.z * vMatW.y;
    #if COUNT > 2
  g += MultiMaterial2_v2.z * vMatW.z;
    #endif
  c.a = g / max(total, 1.0 / 255.0);
  #else
  c.a = Material_glow;
  #endif
#endif
  oC0 = c;
}

// One colour over a mesh part: FILL 0 the material's colour, 1 "Highlight", 2 "Color[0]";
// with AT the alpha-tested texture cuts its holes.
//@ps MeshFill
#ifndef FILL
#define FILL 0
#endif
#ifndef AT
#define AT 0
#endif
#if AT
in vec2 vUV0;
#endif
layout(location = 0) out vec4 oC0;
void main() {
#if AT
  if (Material_color.a * texture(Col, vUV0).a < 0.5) discard;
#endif
#if FILL == 1
  oC0 = Highlight;
#elif FILL == 2
  oC0 = Color(0);
#else
  oC0 = Material_color;
#endif
}
