// Cloud layers of the sky: up to four layer images ("Col" to "Col3", constants "CL[0]" to
// "CL[3]": colour, scale, offset) projected from a flat ceiling onto the dome around the
// camera. F: without the depth image; else the clouds give way to geometry before the dome.
//@file Layered Clouds
//@declare CL
//@tech Clouds{1,2,3,4}[F] vs=CloudDome ps=Clouds def=LAYERS:NUM0

//@vs CloudDome
layout(location = OE_ATTR_POSITION0) in vec3 aPos;
out vec3 vDir;
out vec4 vClip;
out float vDist;
void main() {
  vec4 q = vec4(aPos, 1.0);
  vec3 v = vec3(dot(MatrixOC(0, 0), q), dot(MatrixOC(0, 1), q), dot(MatrixOC(0, 2), q));
  gl_Position = ViewToClip(v, MatrixProj(0), MatrixProj(1), MatrixProj(2), MatrixProj(3));
  vDir = aPos;
  vClip = gl_Position;
  vDist = v.z;
}

//@ps Clouds
#ifndef OPT_F
#define OPT_F 0
#endif
in vec3 vDir;
in vec4 vClip;
in float vDist;
layout(location = 0) out vec4 oC0;
vec4 Layer(vec4 under, vec4 l) { return vec4(mix(under.rgb, l.rgb, l.a), under.a + l.a * (1.0 - under.a)); }
void main() {
  vec3 dir = normalize(vDir);
  if (dir.y <= 0.0) discard;
  vec2 p = dir.xz / (dir.y * LCScaleY + 0.05);
  vec4 c = vec4(0.0);
  c = Layer(c, texture(Col, p * CL_scale(0) + CL_position(0)) * CL_color(0));
#if LAYERS >= 2
  c = Layer(c, texture(Col1, p * CL_scale(1) + CL_position(1)) * CL_color(1));
#endif
#if LAYERS >= 3
  c = Layer(c, texture(Col2, p * CL_scale(2) + CL_position(2)) * CL_color(2));
#endif
#if LAYERS >= 4
  c = Layer(c, texture(Col3, p * CL_scale(3) + CL_position(3)) * CL_color(3));
#endif
  c.a *= smoothstep(0.0, 0.15, dir.y);
#if !OPT_F
  vec2 uv = gl_FragCoord.xy / vec2(textureSize(Pos, 0));  // the target's pixel, whatever the view
  c.a *= clamp((texture(Pos, uv).x - vDist) * LCMaskContrast / max(vDist, 1e-4) * 10.0, 0.0, 1.0);
#endif
  oC0 = c;
}
