// Volumetric glow of lights: the light scattered by the air between the camera and each pixel,
// counted only where the light's shadow map sees the air lit. The glow techniques march 16
// steps from the camera to the pixel's position ("Pos") over the light's rectangle, adding
// into the volumetric buffer; the last two lay that buffer over the frame.
//@file Volumetric Lights
//@declare Light_point_range
//@tech VolDir{6,5,4,3,2,1}[C] vs=Quad ps=VolLight def=LIGHT:0,SPLITS:NUM0
//@tech VolPnt vs=Quad ps=VolLight def=LIGHT:1
//@tech VolSqr vs=Quad ps=VolLight def=LIGHT:2
//@tech VolCone vs=Quad ps=VolLight def=LIGHT:3
//@tech Volumetric vs=Quad ps=VolApply
//@tech VolumetricA vs=Quad ps=VolApply def=ADD:1

//@ps VolLight
// LIGHT 0 "Light_dir" through its SPLITS tiles (C: times the cloud-shadow map "ShdMap1"), 1
// "Light_point" fading out at "Light_point_range", 2 "Light_sqr" at its range, 3 "Light_cone"
// inside its cone. The glow is the light's colour times its volumetric strength times the
// lit share of the way (and for the local lights their falloff along it).
in vec2 vUV;
layout(location = 0) out vec4 oC0;
const int STEPS = 16;
void main() {
  float z = texture(Pos, vUV).x;
  vec3 p = vec3((vUV * Viewport_fovMulSize + Viewport_fovAddSize) * z, z);
  float sum = 0.0;
  for (int k = 0; k < STEPS; k++) {
    vec3 s = p * ((float(k) + 0.5) / float(STEPS));
    vec4 q = vec4(s, 1.0);
    float lit = 1.0;
#if LIGHT == 0
    int i = 0;
    for (; i < SPLITS - 1; i++)
      if (s.z <= ShdStep(i)) break;
    vec4 t = vec4(dot(ShdMatrix6(i, 0), q), dot(ShdMatrix6(i, 1), q), dot(ShdMatrix6(i, 2), q), dot(ShdMatrix6(i, 3), q));
    if (s.z <= ShdStep(SPLITS - 1) && ShadowInTile(t.xy / t.w, ShadowSplitSlot(i))) {
      lit = ShadowTile(ShdMap, t, vec2(0.0));
  #if OPT_C
      lit *= texture(ShdMap1, t.xy / t.w).x;
  #endif
    }
#elif LIGHT == 3
    vec4 t = vec4(dot(ShdMatrix4(0), q), dot(ShdMatrix4(1), q), dot(ShdMatrix4(2), q), dot(ShdMatrix4(3), q));
    lit = t.w > 0.0 && ShadowInTile(t.xy / t.w, 4) ? ShadowTile(ShdMap, t, vec2(0.0)) : 0.0;
    vec2 uv;
    lit *= LitCone(s, -normalize(s - Light_cone_pos), Light_cone_x, Light_cone_y, Light_cone_z, Light_cone_pos,
                   Light_cone_range, vec3(1.0), uv).x;
#else
    vec3 v = vec3(dot(ShdMatrix(0), q), dot(ShdMatrix(1), q), dot(ShdMatrix(2), q));
    int f = ShadowCubeSlot(v);
    vec4 t = vec4(dot(ShdMatrix6(f, 0), q), dot(ShdMatrix6(f, 1), q), dot(ShdMatrix6(f, 2), q), dot(ShdMatrix6(f, 3), q));
    lit = ShadowTile(ShdMap, t, vec2(0.0));
  #if LIGHT == 1
    lit *= max(1.0 - length(v) / max(Light_point_range, 1e-4), 0.0);
  #else
    lit *= max(1.0 - length(v) / max(Light_sqr_power, 1e-4), 0.0);
  #endif
#endif
    sum += lit;
  }
  float share = sum / float(STEPS);
#if LIGHT == 0
  vec3 glow = Light_dir_color * (Light_dir_vol * share);
#elif LIGHT == 1
  vec3 glow = Light_point_color * (Light_point_vol * share);
#elif LIGHT == 2
  vec3 glow = Light_sqr_color * (Light_sqr_vol * share);
#else
  vec3 glow = Light_cone_color * (Light_cone_vol * share);
#endif
  oC0 = vec4(glow, 0.0);
}

//@ps VolApply
// The volumetric buffer ("Col") limited to "VolMax": added (ADD), or laid over the frame with
// the strongest channel as its cover.
#ifndef ADD
#define ADD 0
#endif
in vec2 vUV;
layout(location = 0) out vec4 oC0;
void main() {
  vec3 c = min(texture(Col, vUV).rgb, VolMax);
#if ADD
  oC0 = vec4(c, 0.0);
#else
  float a = max(c.r, max(c.g, c.b));
  oC0 = vec4(a > 0.0 ? c / a : vec3(0.0), a);
#endif
}
