// "Simple": the opaque mesh techniques of the renderer's third render type, lit by the
// directional light "Light_dir" and the display's ambient colour (MeshColor of common.glsl).
// Names: T, then skin, material count, texture (1 for blended materials), normals, alpha
// test, vertex colour, effect (1 grass, 2 leaf, 3 leaf with point sizes), the renderer's
// flag R, tessellation.
//@file Simple
//@tech T01{1,2}1{0,1}0{1,2,3}{0,1}0 vs=Mesh ps=MeshColor def=SUN:1,FX:NUM2,TEX:NUM0,ALPHA:NUM1,NORMAL:1,VS_UV:1,VS_NRM:1
//@tech T{0,1}1{0,1,2}1{0,1}{0,1}0{0,1}0 vs=Mesh ps=MeshColor def=SUN:1,SKIN:NUM0,TEX:NUM1,ALPHA:NUM2,COLOUR:NUM3,NORMAL:1,VS_UV:NUM1,VS_NRM:1,VS_COL:NUM3
//@tech T0{2,3}110{0,1}0{0,1}0 vs=Mesh ps=MeshColor def=SUN:1,COUNT:NUM0,TEX:1,COLOUR:NUM1,NORMAL:1,VS_UV:1,VS_NRM:1,VS_COL:NUM1,VS_MATW:1
//@tech T{0,1}1000{0,1}0{0,1}0 vs=Mesh ps=MeshColor def=SUN:1,SKIN:NUM0,COLOUR:NUM1,VS_COL:NUM1
