// Depth of field: the picture blurred by each pixel's distance from the focus.
//@file Depth of Field
//@declare DofPower DofZ DofRange
//@tech DofDS[H][C] vs=Quad ps=DofDS
//@tech DofCopy vs=Quad ps=DofCopy
//@tech DofBX[H] vs=Quad ps=DofBlur def=DIR:vec2(1.0,0.0)
//@tech DofBY[H] vs=Quad ps=DofBlur def=DIR:vec2(0.0,1.0)
//@tech Dof[D] vs=Quad ps=Dof

// How blurred a pixel at linear depth z is: 0 at the focus "DofZ", 1 from "DofRange" beyond
// it on, times "DofPower".
float DofBlurOf(float z) { return clamp(abs(z - DofZ) / max(DofRange, 1e-4), 0.0, 1.0) * DofPower; }

//@ps DofDS
// The picture down-sampled with its blur in alpha (from the linear depth "Pos"); C keeps the
// reads in the view. H writes the quarter-resolution spare (copied later by "DofCopy").
in vec2 vUV;
layout(location = 0) out vec4 oC0;
void main() {
  vec2 d = PixSize * 0.5;
  vec4 c = vec4(0.0);
  for (int i = 0; i < 4; i++) {
    vec2 uv = vUV + vec2(i & 1, i >> 1) * 2.0 * d - d;
#if OPT_C
    uv = clamp(uv, Viewport_min, Viewport_max);
#endif
    c += vec4(texture(Col, uv).rgb, DofBlurOf(texture(Pos, uv).x));
  }
  oC0 = clamp(c * 0.25, 0.0, 1.0);
}

//@ps DofCopy
in vec2 vUV;
layout(location = 0) out vec4 oC0;
void main() { oC0 = texture(Col, vUV); }

//@ps DofBlur
// A blur along DIR in which each neighbour counts by its own blur (H: twice as wide).
in vec2 vUV;
layout(location = 0) out vec4 oC0;
void main() {
#if OPT_H
  const float step = 2.0;
#else
  const float step = 1.0;
#endif
  const float w[5] = float[5](0.2270270, 0.1945946, 0.1216216, 0.0540541, 0.0162162);
  vec4 own = texture(Col, vUV);
  vec3 sum = own.rgb * w[0];
  float total = w[0];
  for (int i = 1; i < 5; i++)
    for (int s = -1; s <= 1; s += 2) {
      vec4 c = texture(Col, vUV + DIR * PixSize * float(i * s) * step);
      float k = w[i] * max(c.a, 0.05);
      sum += c.rgb * k;
      total += k;
    }
  oC0 = vec4(sum / total, own.a);
}

//@ps Dof
// The sharp picture blended with the blurred one ("Col1") by the pixel's blur; D adds the
// ordered dither.
in vec2 vUV;
layout(location = 0) out vec4 oC0;
void main() {
  vec4 c = texture(Col, vUV);
  float k = DofBlurOf(texture(Pos, vUV).x);
  vec3 r = mix(c.rgb, texture(Col1, vUV).rgb, clamp(k, 0.0, 1.0));
#if OPT_D
  const float b[16] = float[16](0.0, 8.0, 2.0, 10.0, 12.0, 4.0, 14.0, 6.0, 3.0, 11.0, 1.0, 9.0, 15.0, 7.0, 13.0, 5.0);
  ivec2 p = ivec2(mod(gl_FragCoord.xy, 4.0));
  r += ((b[p.y * 4 + p.x] + 0.5) / 16.0 - 0.5) / 255.0;
#endif
  oC0 = vec4(r, c.a);
}
