// "Tattoo": the material's colour over the part (MeshFill of common.glsl). Names: T, skin,
// tessellation.
//@file Tattoo
//@tech T{0,1}0 vs=Mesh ps=MeshFill def=SKIN:NUM0
