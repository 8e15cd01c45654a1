// "Ambient": the light a part gives off by itself: the material's light-map colour, times
// its light map (in the slot "Lum") on the first (1) or second (2) texture coordinates.
// Names: T, skin, light map, the alpha-tested texture digit.
//@file Ambient
//@tech T{0,1}{0,1,2}{0,1,2} vs=Mesh ps=Ambient def=SKIN:NUM0,LM:NUM1,AT:NUM2,VS_LM:NUM1,VS_UV:NUM2

//@ps Ambient
#ifndef LM
#define LM 0
#endif
#ifndef AT
#define AT 0
#endif
#if LM || AT
in vec2 vUV0;
#endif
#if LM
in vec2 vUVL;
#endif
layout(location = 0) out vec4 oC0;
void main() {
#if AT
  if (Material_color.a * texture(Col, vUV0).a < 0.5) discard;
#endif
  vec3 c = Material_lightMapColor;
#if LM
  c *= texture(Lum, vUVL).rgb;
#endif
  oC0 = vec4(c, 1.0);
}
