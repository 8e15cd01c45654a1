// "Blend": blended materials that take no light: the material's colour, its texture and
// the vertex colour, alpha kept for blending (MeshColor of common.glsl). Names: T, skin,
// vertex colour, texture.
//@file Blend
//@tech T{0,1}{0,1}{0,1,2} vs=Mesh ps=MeshColor def=SKIN:NUM0,COLOUR:NUM1,TEX:NUM2,VS_COL:NUM1,VS_UV:NUM2
