// "Blend Light": blended materials lit by the lights. Names: T, then the key (skin, vertex
// colour, texture, bump, alpha test, effect, the renderer's flag R) and the directional
// shadow's split count (0 without shadow). With R 0 the bump is flat and there are no
// shadowed names. The colour lit by "Light_dir" over the ambient, its alpha kept; shadowed,
// the light times its shadow maps.
//@file Blend Light
//@tech T{0,1}{0,1}{0,1,2}{1,2}{0,1}010 vs=Mesh ps=MeshColor def=SKIN:NUM0,COLOUR:NUM1,TEX:NUM2,ALPHA:NUM4,NORMAL:1,SUN:1,VS_UV:NUM2,VS_NRM:1,VS_COL:NUM1
//@tech T{0,1}{0,1}{0,1,2}{1,2}{0,1}01{1,2,3,4,5,6} vs=Mesh ps=MeshShadowed def=SKIN:NUM0,COLOUR:NUM1,TEX:NUM2,ALPHA:NUM4,SPLITS:NUM5,VS_UV:NUM2,VS_NRM:1,VS_COL:NUM1,VS_POS:1
//@tech T0{0,1}{1,2}{1,2}{0,1}{1,2,3}10 vs=Mesh ps=MeshColor def=COLOUR:NUM0,TEX:NUM1,ALPHA:NUM3,FX:NUM4,NORMAL:1,SUN:1,VS_UV:1,VS_NRM:1,VS_COL:NUM0
//@tech T0{0,1}{1,2}{1,2}{0,1}{1,2,3}1{1,2,3,4,5,6} vs=Mesh ps=MeshShadowed def=COLOUR:NUM0,TEX:NUM1,ALPHA:NUM3,FX:NUM4,SPLITS:NUM5,VS_UV:1,VS_NRM:1,VS_COL:NUM0,VS_POS:1
//@tech T{0,1}{0,1}{0,1,2}1{0,1}000 vs=Mesh ps=MeshColor def=SKIN:NUM0,COLOUR:NUM1,TEX:NUM2,ALPHA:NUM3,NORMAL:1,SUN:1,VS_UV:NUM2,VS_NRM:1,VS_COL:NUM1
//@tech T0{0,1}{1,2}1{0,1}{1,2,3}00 vs=Mesh ps=MeshColor def=COLOUR:NUM0,TEX:NUM1,ALPHA:NUM2,FX:NUM3,NORMAL:1,SUN:1,VS_UV:1,VS_NRM:1,VS_COL:NUM0
