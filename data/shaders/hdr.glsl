// Eye adaptation: the luminance chain and the tone mapping.
//@file Hdr
//@declare HdrExposure HdrContrast HdrMaxDark HdrMaxBright
//@tech HdrDS0[C][W] vs=Quad ps=HdrDS0
//@tech HdrDS1 vs=Quad ps=HdrDS1
//@tech HdrUpdate vs=Quad ps=HdrUpdate
//@tech Hdr vs=Quad ps=Hdr

// The brightness of a colour: W weighs the channels as the eye does, else their average.
float HdrLum(vec3 c) {
#if OPT_W
  return dot(c, vec3(0.2126, 0.7152, 0.0722));
#else
  return (c.r + c.g + c.b) / 3.0;
#endif
}

//@ps HdrDS0
// The first level: the picture's brightness over a grid of 4 x 4 reads per target pixel
// (bilinear, so 64 source pixels), stored as its logarithm. C keeps the reads in the view.
in vec2 vUV;
layout(location = 0) out vec4 oC0;
void main() {
  vec2 cell = 1.0 / max(RTSizeI, vec2(1.0));
  float sum = 0.0;
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 4; x++) {
      vec2 uv = vUV + (vec2(x, y) - 1.5) * 0.25 * cell;
#if OPT_C
      uv = clamp(uv, Viewport_min, Viewport_max);
#endif
      sum += log(max(HdrLum(texture(Col, uv).rgb), 1e-4));
    }
  oC0 = vec4(sum / 16.0);
}

//@ps HdrDS1
// A level a quarter of the previous one's side: the average of its 4 x 4 pixels.
in vec2 vUV;
layout(location = 0) out vec4 oC0;
void main() {
  vec2 d = PixSize;
  float s = texture(Col, vUV + vec2(-d.x, -d.y)).x + texture(Col, vUV + vec2(d.x, -d.y)).x +
            texture(Col, vUV + vec2(-d.x, d.y)).x + texture(Col, vUV + vec2(d.x, d.y)).x;
  oC0 = vec4(s * 0.25);
}

//@ps HdrUpdate
// The eye's new adaptation: the scene's average brightness (the chain's last level, limited
// by "HdrMaxDark" and "HdrMaxBright") approached from the last adaptation ("Lum"), which
// keeps the share "Step" of itself.
in vec2 vUV;
layout(location = 0) out vec4 oC0;
void main() {
  float target = clamp(exp(texture(Col, vec2(0.5)).x), HdrMaxDark, HdrMaxBright);
  float old = texture(Lum, vec2(0.5)).x;
  if (!(old > 0.0)) old = target;
  oC0 = vec4(mix(target, old, Step));
}

//@ps Hdr
// The picture as the adapted eye sees it. The eye makes up the share "contrast" of the way
// the adapted brightness ("Lum") differs from "HdrExposure" ("HdrContrast" holds 1 / contrast):
// the scale is (exposure / adapted) ^ contrast, so a dim scene is brightened and a glaring one
// darkened, while a scene of ordinary brightness keeps its mid-tones. Above the knee the
// highlights roll off towards white instead of clipping.
in vec2 vUV;
layout(location = 0) out vec4 oC0;
const float HDR_KNEE = 0.8;
void main() {
  vec4 c = texture(Col, vUV);
  float lum = max(texture(Lum, vec2(0.5)).x, 1e-4);
  float scale = exp(log(max(HdrExposure, 1e-6) / lum) / max(HdrContrast, 1e-4));
  vec3 s = c.rgb * scale;
  vec3 over = max(s - HDR_KNEE, 0.0);
  s = min(s, HDR_KNEE) + (1.0 - HDR_KNEE) * (1.0 - exp(-over / (1.0 - HDR_KNEE)));
  oC0 = vec4(s, c.a);
}
