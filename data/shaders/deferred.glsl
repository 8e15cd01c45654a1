// "Deferred": the deferred renderer's geometry pass (modes 2 and 3; 3 never uses a detail
// texture). Names: T, then skin, material count, texture, bump (0 none, 1 flat, 2 normal
// map, 3 and 4 parallax, 5 relief), alpha test, detail, macro, reflection, vertex colour,
// effect, tessellation. The bump variants light with the vertex normals, as the forward
// type's techniques do.
//@file Deferred
//@tech T{0,1}1{0,1}1{0,1}{0,1}{0,1}{0,1}{0,1}00 vs=Mesh ps=MeshDeferred def=SKIN:NUM0,TEX:NUM1,ALPHA:NUM2,COLOUR:NUM6,NORMAL:1,VS_UV:NUM1,VS_NRM:1,VS_COL:NUM6,VS_POS:1
//@tech T{0,1}12{1,2,3,4,5}{0,1}{0,1}{0,1}{0,1}{0,1}00 vs=Mesh ps=MeshDeferred def=SKIN:NUM0,TEX:2,ALPHA:NUM2,COLOUR:NUM6,NORMAL:1,VS_UV:1,VS_NRM:1,VS_COL:NUM6,VS_POS:1
//@tech T0{2,3}{0,1}10{0,1}{0,1}0{0,1}00 vs=Mesh ps=MeshDeferred def=COUNT:NUM0,TEX:NUM1,COLOUR:NUM4,NORMAL:1,VS_UV:NUM1,VS_NRM:1,VS_COL:NUM4,VS_MATW:1,VS_POS:1
//@tech T0{2,3}2{1,2,3,5}0{0,1}{0,1}0{0,1}00 vs=Mesh ps=MeshDeferred def=COUNT:NUM0,TEX:2,COLOUR:NUM4,NORMAL:1,VS_UV:1,VS_NRM:1,VS_COL:NUM4,VS_MATW:1,VS_POS:1
//@tech T01{1,2}{1,2}{0,1}0000{1,2,3}0 vs=Mesh ps=MeshDeferred def=TEX:NUM0,ALPHA:NUM2,FX:NUM3,NORMAL:1,VS_UV:1,VS_NRM:1,VS_POS:1
//@tech T{0,1}1000000{0,1}00 vs=Mesh ps=MeshDeferred def=SKIN:NUM0,COLOUR:NUM1,VS_COL:NUM1,VS_POS:1

// The geometry images of the deferred type: target 0 the colour (the material's glow in
// alpha), 1 the camera-space normal as n / 2 + 0.5 with the material's specular in alpha (a
// part without normals faces the camera), 2 the screen-space motion around 0.5 from the
// object's velocity ("MatrixVel"), 3 the distance along the view axis (bound only when the
// depth buffer cannot be read).
//@ps MeshDeferred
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
#ifndef NMAP
#define NMAP 0
#endif
#if TEX
in vec2 vUV0;
#endif
#if NORMAL
in vec3 vNrm;
#endif
#if NMAP
in vec3 vTan;
in vec3 vBin;
#endif
#if COLOUR
in vec4 vCol;
#endif
#if COUNT > 1
in vec4 vMatW;
#endif
in vec3 vPos;
layout(location = 0) out vec4 oC0;
layout(location = 1) out vec4 oC1;
layout(location = 2) out vec4 oC2;
layout(location = 3) out vec4 oC3;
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
#if NMAP
  vec3 t = texture(Nrm, vUV0).xyz * 2.0 - 1.0;
  vec3 n = normalize(normalize(vTan) * t.x + normalize(vBin) * t.y + normalize(vNrm) * t.z);
#elif NORMAL
  vec3 n = normalize(vNrm);
#else
  vec3 n = vec3(0.0, 0.0, -1.0);
#endif
  if (!gl_FrontFacing) n = -n;
#if COUNT > 1
  float g = MultiMaterial0_v2.z * vMatW.x + MultiMaterial1_v2.z * vMatW.y;
  #if COUNT > 2
  g += MultiMaterial2_v2.z * vMatW.z;
  #endif
  oC0 = vec4(c.rgb, g / max(total, 1.0 / 255.0));
#else
  oC0 = vec4(c.rgb, Material_glow);
#endif
  oC1 = vec4(n * 0.5 + 0.5, Material_specular);
  // The screen motion of the point per second, from its camera-space velocity.
  vec3 u = MatrixVel(0);
  float z = max(vPos.z, 1e-4);
  vec2 screen = (u.xy * z - vPos.xy * u.z) / (z * z) * vec2(MatrixProj(0).x, MatrixProj(1).y);
  oC2 = vec4(clamp(0.5 + screen * MotionScale_2, 0.0, 1.0), 0.5, 0.0);
  oC3 = vec4(vPos.z);
}
