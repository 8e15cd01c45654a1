// Lakes, rivers and the ocean: unlit into the water's own images for the deferred light pass,
// or lit by the first directional light (the digit is the shadow's split count, S: the scene's
// linear depth is readable, so the water's thickness sets its density); the composite of the
// deferred water over the scene, and the under-water view.
//@file Water
//@declare WaterDns WaterScaleDif WaterScaleNrm WaterScaleBump WaterRgh_2 WaterRflFake WaterRfl WaterRfr
//@declare WaterRfrRfl WaterSpc WaterWave WaterFresnelPow WaterFresnelRough WaterFresnelColor WaterCol
//@declare WaterBumpDot WaterPlnPos WaterPlnNrm WaterYMulAdd WaterFlow WaterOfs WaterRes WaterClamp
//@declare WaterUnder WaterUnderRfr WaterUnderCol0 WaterUnderCol1
//@tech Lake vs=WaterMesh ps=WaterDeferred
//@tech River vs=WaterMesh ps=WaterDeferred def=RIVER:1
//@tech Ocean vs=WaterGrid ps=WaterDeferred
//@tech LakeL{0,1,2,3,4,5,6}[S] vs=WaterMesh ps=WaterLit
//@tech RiverL{0,1,2,3,4,5,6}[S] vs=WaterMesh ps=WaterLit def=RIVER:1
//@tech OceanL{0,1,2,3,4,5,6}[S] vs=WaterGrid ps=WaterLit
//@tech Apply[R] vs=Quad ps=WaterApply
//@tech ApplyM vs=Quad ps=WaterApply def=MS:1
//@tech ApplyRM vs=Quad ps=WaterApply def=MS:1,OPT_R:1
//@tech Under[R] vs=Quad ps=WaterUnder

//@const float2 WaterDns = 0.3 0.45
//@const float WaterScaleDif = 200
//@const float WaterScaleNrm = 10
//@const float WaterScaleBump = 100
//@const float WaterRgh_2 = 0.5
//@const float WaterRflFake = 0.1
//@const float WaterRfl
//@const float WaterRfr = 0.1
//@const float WaterRfrRfl
//@const float WaterSpc = 1.5
//@const float WaterWave = 0.25
//@const float WaterFresnelPow = 5.5
//@const float WaterFresnelRough = 4
//@const float3 WaterFresnelColor = 0.1 0.1 0.1
//@const float3 WaterCol = 0.42 0.5 0.58
//@const float4 WaterBumpDot = 0 0 0 1
//@const float3 WaterPlnPos
//@const float3 WaterPlnNrm = 0 1 0
//@const float2 WaterYMulAdd = 1 0
//@const float WaterFlow
//@const float2 WaterOfs
//@const float WaterRes = 1
//@const float4 WaterClamp
//@const float WaterUnder
//@const float WaterUnderRfr
//@const float3 WaterUnderCol0 = 0.26 0.35 0.42
//@const float3 WaterUnderCol1 = 0.1 0.2 0.3

// A camera-space position or direction back into the world through "MatrixCam".
vec3 WaterCamToWorld(vec3 v) {
  vec4 r0 = MatrixCam(0), r1 = MatrixCam(1), r2 = MatrixCam(2);
  return vec3(dot(v, r0.xyz), dot(v, r1.xyz), dot(v, r2.xyz)) + vec3(r0.w, r1.w, r2.w);
}
vec3 WaterCamDirToWorld(vec3 d) {
  return vec3(dot(d, MatrixCam(0).xyz), dot(d, MatrixCam(1).xyz), dot(d, MatrixCam(2).xyz));
}
vec3 WaterWorldDirToCam(vec3 d) {
  return vec3(dot(d, vec3(MatrixCam(0).x, MatrixCam(1).x, MatrixCam(2).x)),
              dot(d, vec3(MatrixCam(0).y, MatrixCam(1).y, MatrixCam(2).y)),
              dot(d, vec3(MatrixCam(0).z, MatrixCam(1).z, MatrixCam(2).z)));
}

// The surface's camera-space normal from two scrolling reads of the normal image, its
// bumpiness by the roughness.
vec3 WaterNormal(vec2 tex) {
  vec2 uv = tex / WaterScaleNrm + WaterOfs;
  vec3 a = texture(Nrm, uv + vec2(WaterFlow * 0.011, 0.0)).xyz * 2.0 - 1.0;
  vec3 b = texture(Nrm, uv * 0.73 + vec2(0.0, WaterFlow * 0.007)).xyz * 2.0 - 1.0;
  vec3 n = a + b;
  n.xy *= WaterRgh_2 * 0.5;
  n = normalize(vec3(n.x, n.z, n.y));
  return normalize(WaterWorldDirToCam(n));
}

// The reflection (the reflection pass's image "Col1" and the fixed "Rfl") at a pixel of
// camera-space position p and normal n (fragXY: the pixel's window position): the two images
// weighted by their powers "WaterRfl" and "WaterRflFake", so what is reflected keeps its
// brightness and the Fresnel term alone says how much of it the surface shows; alpha 0 when
// neither image is there.
vec4 WaterReflection(vec2 fragXY, vec3 p, vec3 n) {
  float power = WaterRfl + WaterRflFake;
  if (power <= 0.0002) return vec4(0.0);
  vec2 size = vec2(textureSize(Col1, 0));
  vec2 uv = (fragXY + n.xz * 16.0) / WaterRes / size;
  if (WaterClamp.z > WaterClamp.x) uv = clamp(uv, WaterClamp.xy, WaterClamp.zw);
  vec3 r = texture(Col1, uv).rgb * WaterRfl;
  vec3 dir = WaterCamDirToWorld(reflect(normalize(p), n));
  // Seen from above, the surface mirrors only the sky: a ray its ripples turn below the horizon
  // would meet the water again. The ray is kept a little above the horizon, where neither it
  // nor the image's filtering reaches the fixed image's dark lower half. From under the surface
  // the reflection stays below it.
  if (WaterCamDirToWorld(p).y < 0.0) dir.y = max(abs(dir.y), 0.2 * length(dir.xz));
  return vec4((r + texture(Rfl, dir).rgb * WaterRflFake) / power, 1.0);
}

vec3 WaterFresnel(vec3 p, vec3 n) {
  float ndv = clamp(dot(n, -normalize(p)), 0.0, 1.0);
  float f = pow(1.0 - ndv, WaterFresnelPow) * WaterFresnelRough;
  return clamp(WaterFresnelColor + (1.0 - WaterFresnelColor) * f, 0.0, 1.0);
}

// How much of the scene behind is hidden by a water layer of that thickness.
float WaterOpacity(float thickness) {
  return clamp(WaterDns.y + (1.0 - WaterDns.y) * (1.0 - pow(1.0 - WaterDns.x, max(thickness, 0.0))), 0.0, 1.0);
}

// How much of the water a layer of that thickness shows: at the shore, where the ground meets
// the surface, none, growing to all of it over the first half unit, so the water's edge fades
// into the ground instead of ending in a line.
float WaterEdge(float thickness) { return smoothstep(0.0, 0.5, thickness); }

// A lake's or river's vertex placed by "MatrixOC[0]"; the texture runs over the world's x and
// z (a river's along its first texture coordinates, in world units across and along its
// course, flowing with "WaterFlow"), so both repeat their images at the same size.
//@vs WaterMesh
layout(location = OE_ATTR_POSITION0) in vec3 aPos;
layout(location = OE_ATTR_TEXCOORD0) in vec2 aUV0;
out vec3 vPos;
out vec2 vTex;
void main() {
  vec4 q = vec4(aPos, 1.0);
  vec3 v = vec3(dot(MatrixOC(0, 0), q), dot(MatrixOC(0, 1), q), dot(MatrixOC(0, 2), q));
  gl_Position = ViewToClip(v, MatrixProj(0), MatrixProj(1), MatrixProj(2), MatrixProj(3));
  vPos = v;
#if defined(RIVER)
  vTex = aUV0 + vec2(0.0, WaterFlow * 0.1);
#else
  vTex = WaterCamToWorld(v).xz;
#endif
}

// The waving ocean: the grid spans the water's screen rows ("WaterYMulAdd" maps its rows to
// the screen from the top); each vertex is cast through the screen onto the plane
// ("WaterPlnPos", "WaterPlnNrm" in camera space), at most to the view range, and lifted by the
// wave height read from "Nrm1" ("WaterBumpDot" picks its channel) times "WaterWave".
//@vs WaterGrid
layout(location = OE_ATTR_POSITION0) in vec3 aPos;
out vec3 vPos;
out vec2 vTex;
void main() {
  float t = aPos.y * WaterYMulAdd.x + WaterYMulAdd.y;
  vec2 ndc = vec2(aPos.x * 2.0 - 1.0, 1.0 - 2.0 * t);
  vec4 p0 = MatrixProj(0), p1 = MatrixProj(1);
  vec3 dir = vec3((ndc.x - p0.z) / p0.x, (ndc.y - p1.z) / p1.y, 1.0);
  float far = Viewport_range.y, dn = dot(dir, WaterPlnNrm);
  float k = abs(dn) > 1e-6 ? dot(WaterPlnPos, WaterPlnNrm) / dn : far;
  if (k <= 0.0 || k > far) k = far;
  vec3 v = dir * k;
  v -= WaterPlnNrm * dot(v - WaterPlnPos, WaterPlnNrm);
  vec2 w = WaterCamToWorld(v).xz;
  float h = dot(textureLod(Nrm1, w / WaterScaleBump + WaterOfs, 0.0), WaterBumpDot);
  v += WaterPlnNrm * ((h - 0.5) * WaterWave);
  gl_Position = ViewToClip(v, MatrixProj(0), MatrixProj(1), MatrixProj(2), MatrixProj(3));
  vPos = v;
  vTex = w;
}

//@ps WaterDeferred
// Colour (alpha: specular), normal and, without a readable depth, the linear depth.
in vec3 vPos;
in vec2 vTex;
layout(location = 0) out vec4 oC0;
layout(location = 1) out vec4 oC1;
layout(location = 2) out vec4 oC2;
void main() {
  vec3 c = texture(Col, vTex / WaterScaleDif + WaterOfs).rgb * WaterCol;
  oC0 = vec4(c, clamp(WaterSpc / 4.0, 0.0, 1.0));
  oC1 = vec4(WaterNormal(vTex) * 0.5 + 0.5, 1.0);
  oC2 = vec4(vPos.z);
}

//@ps WaterLit
// The forward water: the water's colour lit by "Light_dir" and the ambient colour, over the
// refracted scene copy by the density, the reflection by the Fresnel term, the highlight (the
// glow in alpha); with S, thin water at the shore fades into the scene.
in vec3 vPos;
in vec2 vTex;
layout(location = 0) out vec4 oC0;
void main() {
  vec3 n = WaterNormal(vTex);
  vec3 diffuse = texture(Col, vTex / WaterScaleDif + WaterOfs).rgb * WaterCol;
  vec3 lit = diffuse * (AmbColor.rgb + LitDir(n, Light_dir_dir, Light_dir_color));
  vec2 size = vec2(textureSize(Col2, 0));
  vec2 shift = n.xz * WaterRfr * 40.0;
  vec3 behind = texture(Col2, (gl_FragCoord.xy + shift) / size).rgb;
#if OPT_S
  float z = texture(Pos, gl_FragCoord.xy / vec2(textureSize(Pos, 0))).x;
  float opacity = WaterOpacity(z - vPos.z), edge = WaterEdge(z - vPos.z);
#else
  float opacity = WaterOpacity(8.0), edge = 1.0;
#endif
  vec3 body = mix(behind, lit, opacity);
  vec4 rfl = WaterReflection(gl_FragCoord.xy, vPos, n);
  vec3 c = mix(body, rfl.rgb, WaterFresnel(vPos, n) * rfl.a);
  vec3 h = normalize(Light_dir_dir - normalize(vPos));
  vec3 glint = Light_dir_color * (pow(max(dot(n, h), 0.0), 64.0 / max(WaterRgh_2 * 2.0, 0.05)) * WaterSpc) * edge;
  // Only the highlight glows.
  oC0 = vec4(mix(texture(Col2, gl_FragCoord.xy / size).rgb, c, edge) + glint, clamp((glint.r + glint.g + glint.b) / 3.0, 0.0, 1.0));
}

//@ps WaterApply
// The deferred water over the scene: where the water's depth ("Det") lies in front of the
// scene's ("Pos"), its colour ("Col3") lit by the water light image ("Lum"), over the scene
// behind ("Col2", refracted with R) by the density, with the reflection and the lights'
// highlights (the light image's alpha, by "WaterSpc"; the glow in alpha). MS (the multisampled
// picture): the water covers a pixel by the share of its footprint, the pixel and its four
// neighbours weighted 4 : 1 : 1 : 1 : 1, where the water lies in front, so the shore line blends
// into the scene instead of stepping; a pixel the water only partly covers takes the water of
// its nearest covered neighbour.
in vec2 vUV;
layout(location = 0) out vec4 oC0;

bool WaterInFront(vec2 uv) { return texture(Det, uv).x < texture(Pos, uv).x - 1e-4; }

void main() {
  vec4 scene = texture(Col, vUV);
  vec2 at = vUV;
  float cover = WaterInFront(vUV) ? 1.0 : 0.0;
#if defined(MS)
  const vec2 side[4] = vec2[4](vec2(-1.0, 0.0), vec2(1.0, 0.0), vec2(0.0, -1.0), vec2(0.0, 1.0));
  float around = 0.0;
  bool found = cover > 0.0;
  for (int i = 0; i < 4; i++) {
    vec2 uv = vUV + side[i] * PixSize;
    if (!WaterInFront(uv)) continue;
    around += 1.0;
    if (!found) at = uv, found = true;
  }
  cover = (cover * 4.0 + around) / 8.0;
#endif
  if (cover <= 0.0) {
    oC0 = scene;
    return;
  }
  float zw = texture(Det, at).x, zs = texture(Pos, at).x;
  vec3 p = vec3((at * Viewport_fovMulSize + Viewport_fovAddSize) * zw, zw);
  vec3 n = normalize(texture(Nrm, at).xyz * 2.0 - 1.0);
  vec4 w = texture(Col3, at);
  vec4 light = texture(Lum, at);
  vec3 lit = w.rgb * light.rgb;
#if OPT_R
  vec2 uv = at + n.xz * WaterRfr * 0.05;
  float zb = texture(Pos, uv).x;
  if (zb <= zw) uv = at;
  vec3 behind = texture(Col2, uv).rgb;
#else
  vec3 behind = texture(Col, at).rgb;
#endif
  vec3 body = mix(behind, lit, WaterOpacity(zs - zw));
  float edge = WaterEdge(zs - zw);
  // The lights' highlights (the light image's alpha); only they glow.
  float glint = light.a * WaterSpc * edge;
  vec4 rfl = WaterReflection(gl_FragCoord.xy, p, n);
  vec4 water = vec4(mix(scene.rgb, mix(body, rfl.rgb, WaterFresnel(p, n) * rfl.a), edge) + glint, clamp(glint, 0.0, 1.0));
  oC0 = mix(scene, water, cover);
}

//@ps WaterUnder
// The view under water: the light is absorbed along the pixel's ray below the surface
// ("WaterPlnPos", "WaterPlnNrm", camera space; "WaterDns": density, added density) towards
// the colour that runs from the surface's ("WaterUnderCol0") to the depths' ("WaterUnderCol1");
// "WaterUnder" fades it in as the camera goes under. R: the picture wavers by
// "WaterUnderRfr" over time ("Step") and the effect is drawn whole from "Col"; else it is
// blended over the picture.
in vec2 vUV;
layout(location = 0) out vec4 oC0;
void main() {
  vec2 uv = vUV;
#if OPT_R
  uv += vec2(sin(Step * 2.1 + vUV.y * 23.0), cos(Step * 1.7 + vUV.x * 19.0)) * WaterUnderRfr;
#endif
  float z = texture(Pos, uv).x;
  vec3 p = vec3((uv * Viewport_fovMulSize + Viewport_fovAddSize) * z, z);
  float below = -dot(p - WaterPlnPos, WaterPlnNrm);
  float camBelow = dot(WaterPlnPos, WaterPlnNrm);
  float len = length(p);
  // The part of the ray under the surface.
  float under = len;
  if (below < 0.0 && camBelow > 0.0) under = len * camBelow / max(camBelow - below, 1e-4);
  float fog = clamp(WaterDns.y * 0.25 + (1.0 - pow(1.0 - WaterDns.x, under)), 0.0, 1.0) * WaterUnder;
  vec3 c = mix(WaterUnderCol0, WaterUnderCol1, clamp(max(below, 0.0) * 0.1, 0.0, 1.0));
#if OPT_R
  oC0 = vec4(mix(texture(Col, uv).rgb, c, fog), 1.0);
#else
  oC0 = vec4(c, fog);
#endif
}
