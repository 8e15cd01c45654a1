// Constants and texture slots of every shader file, declared once so that all files agree,
// and the helpers every stage may use. Structure members name their byte offsets in the
// engine record that is copied into them.

// ---- 2D, text and screen-space drawing
//@const float2 PixSize = 1 1
//@const float4 ImgSize
//@const float2 RTSizeI
//@const float4 Coords = 1 1 0 0
//@const struct Viewport size=96 { float2 range @0; float2 min @8; float2 max @16; float2 center @24; float2 size @32; float2 sizeFov @40; float2 fovMul @48; float2 fovAdd @56; float2 fovMulSize @64 }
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

// ---- lights
//@const struct Light_dir size=36 { float vol @0; float2 volParams @4; float3 dir @12; float3 color @24 }
//@const struct Light_point size=36 { float power @0; float vol @4; float volParam @8; float3 pos @12; float3 color @24 }
//@const struct Light_sqr size=36 { float power @0; float vol @4; float volParam @8; float3 pos @12; float3 color @24 }
//@const struct Light_cone size=72 { float2 params @0; float vol @8; float4 params2 @12; float3 dir @28; float3 perp @40; float3 pos @52; float angle @64; float range @68 }
//@const float Light_point_range

// ---- volumes, sky, sun and fog
//@const float4 Volume
//@const float4 Sun
//@const float SkyDnsExp
//@const float SkyHorExp
//@const float SkyBoxBlend
//@const float4 SkyHorCol
//@const float4 SkySkyCol
//@const float3x4 SkyStarOrn
//@const float2 SkyFracMad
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
//@const float ShdJitterD
//@const float4 ShdJitter
//@const float ShdRange
//@const float ShdRangeMul
//@const float ShdRangeAdd
//@const float3x4 ShdMatrix
//@const float4x4 ShdMatrix4
//@const float4x4 ShdMatrix6[6]

// ---- particles, decals, overlays
//@const float2 ParticleFrames
//@const float4 DecalParams
//@const float4 OverlayParams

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
vec4 ViewToClip(vec3 v, vec4 c0, vec4 c1, vec4 c2, vec4 c3) {
  vec4 p = vec4(v, 1.0);
  return vec4(dot(p, c0), dot(p, c1), dot(p, c2), dot(p, c3));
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

// Stand-in: what a technique marked "placeholder" draws until its real code is written
// (shader_pack lists those techniques).
//@ps Placeholder
layout(location = 0) out vec4 oC0;
void main() { oC0 = vec4(0.0); }
