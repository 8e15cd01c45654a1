// "Set Color": the part's pixels set to "Color[0]" (MeshFill of common.glsl; alpha-tested
// parts keep their holes). Names: T, skin, the alpha-tested texture digit, tessellation.
//@file Set Color
//@tech T{0,1}{0,1,2}0 vs=Mesh ps=MeshFill def=FILL:2,SKIN:NUM0,AT:NUM1,VS_UV:NUM1
