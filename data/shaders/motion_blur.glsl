// Motion blur: the screen motion of every pixel, spread over its neighbours, and the picture
// read along it.
//@file Motion Blur
//@declare MotionScale_2
//@tech MBlurConvert[H][C] vs=Quad ps=MBlurConvert
//@tech OverlapX[H] vs=Quad ps=Overlap def=DIR:vec2(1.0,0.0)
//@tech OverlapY[H] vs=Quad ps=Overlap def=DIR:vec2(0.0,1.0)
//@tech LeakRemove[H][C] vs=Quad ps=LeakRemove
//@tech MBlur[H][C][D] vs=Quad ps=MBlur

// Motions are stored in 0..1 for -MB_RANGE..MB_RANGE of the picture's size.
#define MB_RANGE 0.1

//@ps MBlurConvert
// The pixel's motion over the frame in picture units, times "MotionScale_2": H reads the
// velocity image (rg: motion x 0.5 + 0.5), else the motion comes from the camera: the pixel's
// camera-space position (from "Pos") moved by "MatrixVel[0]" and turned by "MatrixAngVelCam".
// C keeps the reads in the view.
in vec2 vUV;
layout(location = 0) out vec4 oC0;
void main() {
  vec2 uv = vUV;
#if OPT_C
  uv = clamp(uv, Viewport_min, Viewport_max);
#endif
#if OPT_H
  vec2 m = (texture(Col, uv).rg * 2.0 - 1.0) * MotionScale_2 * 2.0;
#else
  float z = texture(Pos, uv).x;
  vec3 p = vec3((uv * Viewport_fovMulSize + Viewport_fovAddSize) * z, z);
  vec3 q = p + MatrixVel(0) + cross(MatrixAngVelCam, p);
  vec2 uvq = (q.xy / max(q.z, 1e-3) - Viewport_fovAddSize) / Viewport_fovMulSize;
  vec2 m = (uv - uvq) * MotionScale_2 * 2.0;
#endif
  oC0 = vec4(clamp(m / MB_RANGE * 0.5 + 0.5, 0.0, 1.0), 0.0, 1.0);
}

//@ps Overlap
// The longest motion among the neighbours along DIR (H: twice as far), so that a moving
// object's blur also covers the pixels around it.
in vec2 vUV;
layout(location = 0) out vec4 oC0;
void main() {
#if OPT_H
  const int n = 4;
#else
  const int n = 2;
#endif
  vec2 best = texture(Col, vUV).rg * 2.0 - 1.0;
  for (int i = -n; i <= n; i++) {
    vec2 m = texture(Col, vUV + DIR * PixSize * float(i)).rg * 2.0 - 1.0;
    if (dot(m, m) > dot(best, best)) best = m;
  }
  oC0 = vec4(best * 0.5 + 0.5, 0.0, 1.0);
}

//@ps LeakRemove
// Evens out the spread motions, so that no lone long motion leaks over still pixels (H:
// a wider neighbourhood; C keeps the reads in the view).
in vec2 vUV;
layout(location = 0) out vec4 oC0;
void main() {
#if OPT_H
  const int n = 2;
#else
  const int n = 1;
#endif
  vec2 sum = vec2(0.0);
  float k = 0.0;
  for (int y = -n; y <= n; y++)
    for (int x = -n; x <= n; x++) {
      vec2 uv = vUV + vec2(x, y) * PixSize;
#if OPT_C
      uv = clamp(uv, Viewport_min, Viewport_max);
#endif
      sum += texture(Col, uv).rg * 2.0 - 1.0;
      k += 1.0;
    }
  vec2 own = texture(Col, vUV).rg * 2.0 - 1.0;
  vec2 avg = sum / k;
  vec2 m = dot(own, own) > dot(avg, avg) * 4.0 ? avg : own;
  oC0 = vec4(m * 0.5 + 0.5, 0.0, 1.0);
}

//@ps MBlur
// The picture read along the motion ("Col1") at the pixel: 8 reads, 16 with H; C keeps
// the reads in the view, D adds the ordered dither.
in vec2 vUV;
layout(location = 0) out vec4 oC0;
void main() {
#if OPT_H
  const int n = 16;
#else
  const int n = 8;
#endif
  vec2 m = (texture(Col1, vUV).rg * 2.0 - 1.0) * MB_RANGE;
  vec4 c = texture(Col, vUV);
  vec3 sum = vec3(0.0);
  for (int i = 0; i < n; i++) {
    vec2 uv = vUV + m * ((float(i) + 0.5) / float(n) - 0.5);
#if OPT_C
    uv = clamp(uv, Viewport_min, Viewport_max);
#endif
    sum += texture(Col, uv).rgb;
  }
  vec3 r = sum / float(n);
#if OPT_D
  const float b[16] = float[16](0.0, 8.0, 2.0, 10.0, 12.0, 4.0, 14.0, 6.0, 3.0, 11.0, 1.0, 9.0, 15.0, 7.0, 13.0, 5.0);
  ivec2 p = ivec2(mod(gl_FragCoord.xy, 4.0));
  r += ((b[p.y * 4 + p.x] + 0.5) / 16.0 - 0.5) / 255.0;
#endif
  oC0 = vec4(r, c.a);
}
