// "Fur": the fur material's base pass (deferred modes; names Base, skin, texture) and its
// soft shell pass (Soft, skin, point sizes, texture). The shells are the part drawn again and
// again, pushed out along the normals by "Step" of the fur length (the material's detail
// power); each shell shows the fur image bound for it ("Fur"), whose strands thin with height.
//@file Fur
//@tech Base{0,1}{0,1} vs=Mesh ps=FurBase def=SKIN:NUM0,TEX:NUM1,VS_UV:NUM1,VS_NRM:1,VS_POS:1
//@tech Soft{0,1}{0,1}{0,1} vs=Mesh ps=FurSoft def=SKIN:NUM0,TEX:NUM2,FUR:1,VS_UV:1,VS_NRM:1

// The skin under the fur, into the geometry images of the deferred type (as its solid parts).
//@ps FurBase
#if TEX
in vec2 vUV0;
#endif
in vec3 vNrm;
in vec3 vPos;
layout(location = 0) out vec4 oC0;
layout(location = 1) out vec4 oC1;
layout(location = 2) out vec4 oC2;
layout(location = 3) out vec4 oC3;
void main() {
  vec4 c = Material_color;
#if TEX
  c *= texture(Col, vUV0);
#endif
  vec3 n = normalize(vNrm);
  if (!gl_FrontFacing) n = -n;
  oC0 = vec4(c.rgb * 0.6, Material_glow);
  oC1 = vec4(n * 0.5 + 0.5, Material_specular);
  oC2 = vec4(0.5, 0.5, 0.5, 0.0);
  oC3 = vec4(vPos.z);
}

// One shell: the material's colour (and texture), lit by "Light_dir" over the ambient colour,
// darker near the skin, its alpha the strands of the shell's fur image fading towards the tips.
//@ps FurSoft
in vec2 vUV0;
in vec3 vNrm;
layout(location = 0) out vec4 oC0;
void main() {
  vec4 c = Material_color;
#if TEX
  c *= texture(Col, vUV0);
#endif
  vec3 n = normalize(vNrm);
  c.rgb *= (AmbColor.rgb + LitDir(n, Light_dir_dir, Light_dir_color)) * mix(0.55, 1.0, Step);
  float strands = texture(Fur, vUV0 * max(Material_detScale, 1.0)).a;
  oC0 = vec4(c.rgb, c.a * strands * (1.0 - Step * 0.6));
}
