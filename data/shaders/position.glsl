// "Position": the shadow-map technique, depth only. Names: T, then skin, the alpha-tested
// texture (0 none, 1 or 2 its texture digit), the blend-light alpha test, effect (1 grass,
// 2 leaf, 3 leaf with point sizes), tessellation.
//@file Position
//@tech T{0,1}{0,1,2}000 vs=Mesh ps=Position def=SKIN:NUM0,AT:NUM1,VS_UV:NUM1
//@tech T{0,1}{1,2}100 vs=Mesh ps=Position def=SKIN:NUM0,AT:NUM1,VS_UV:NUM1
//@tech T0{0,1,2}{0,1}{1,2,3}0 vs=Mesh ps=Position def=AT:NUM0,FX:NUM2,VS_UV:NUM0

//@ps Position
// No colour output: only the depth changes. Alpha-tested parts cut their holes.
#ifndef AT
#define AT 0
#endif
#if AT
in vec2 vUV0;
#endif
void main() {
#if AT
  if (Material_color.a * texture(Col, vUV0).a < 0.5) discard;
#endif
}
