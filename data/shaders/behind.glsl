// "Behind": the part seen through what covers it, in the highlight colour (MeshFill of
// common.glsl; alpha-tested parts keep their holes). Names: T, skin, the alpha-tested
// texture digit.
//@file Behind
//@tech T{0,1}{0,1,2} vs=Mesh ps=MeshFill def=FILL:1,SKIN:NUM0,AT:NUM1,VS_UV:NUM1
