// "Forward": the forward renderer's sets, one technique per kind of light. Names: T, then
// the key (skin, material count, texture, bump, alpha test, detail, reflection, vertex
// colour, effect), nine light numbers (directional, its shadow, its splits rounded up to
// even, point, its shadow, square, its shadow, cone, its shadow) and tessellation. Parts
// without normals have one unlit technique for every light. The base pass (no light): the
// material's colour under the display's ambient colour (MeshColor of common.glsl); a lit
// slot adds its light to the ambient colour (the renderer zeroes the ambient for the
// additive lights); a shadowed slot adds it times the light's shadow maps (MeshShadowed).
// Alpha holds the material's glow for the bloom (GLOW); the additive passes keep it.
//@file Forward
//@tech T{0,1}100000000000000000 vs=Mesh ps=MeshColor def=SKIN:NUM0,GLOW:1
//@tech T{0,1}1{0,1}1{0,1}{0,1}{0,1}{0,1}00000000000 vs=Mesh ps=MeshColor def=SKIN:NUM0,TEX:NUM1,ALPHA:NUM2,COLOUR:NUM5,NORMAL:1,VS_UV:NUM1,VS_NRM:1,VS_COL:NUM5,GLOW:1
//@tech T{0,1}1{0,1}1{0,1}{0,1}{0,1}{0,1}0(100000000|000100000|000001000|000000010)0 vs=Mesh ps=MeshColor def=SKIN:NUM0,TEX:NUM1,ALPHA:NUM2,COLOUR:NUM5,NORMAL:1,LIT:1,LIGHT:ALT0,VS_UV:NUM1,VS_NRM:1,VS_COL:NUM5,VS_POS:1,GLOW:1
//@tech T{0,1}1{0,1}1{0,1}{0,1}{0,1}{0,1}0(112000000|114000000|116000000|000110000|000001100|000000011)0 vs=Mesh ps=MeshShadowed def=SKIN:NUM0,TEX:NUM1,ALPHA:NUM2,COLOUR:NUM5,SHD:ALT0,VS_UV:NUM1,VS_NRM:1,VS_COL:NUM5,VS_POS:1,GLOW:1
//@tech T{0,1}12{1,2}{0,1}{0,1}{0,1}{0,1}00000000000 vs=Mesh ps=MeshColor def=SKIN:NUM0,TEX:2,ALPHA:NUM2,COLOUR:NUM5,NORMAL:1,VS_UV:1,VS_NRM:1,VS_COL:NUM5,GLOW:1
//@tech T{0,1}12{1,2}{0,1}{0,1}{0,1}{0,1}0(100000000|000100000|000001000|000000010)0 vs=Mesh ps=MeshColor def=SKIN:NUM0,TEX:2,ALPHA:NUM2,COLOUR:NUM5,NORMAL:1,LIT:1,LIGHT:ALT0,VS_UV:1,VS_NRM:1,VS_COL:NUM5,VS_POS:1,GLOW:1
//@tech T{0,1}12{1,2}{0,1}{0,1}{0,1}{0,1}0(112000000|114000000|116000000|000110000|000001100|000000011)0 vs=Mesh ps=MeshShadowed def=SKIN:NUM0,TEX:2,ALPHA:NUM2,COLOUR:NUM5,SHD:ALT0,VS_UV:1,VS_NRM:1,VS_COL:NUM5,VS_POS:1,GLOW:1
//@tech T0{2,3}{0,1}1000{0,1}00000000000 vs=Mesh ps=MeshColor def=COUNT:NUM0,TEX:NUM1,COLOUR:NUM2,NORMAL:1,VS_UV:NUM1,VS_NRM:1,VS_COL:NUM2,VS_MATW:1,GLOW:1
//@tech T0{2,3}{0,1}1000{0,1}0(100000000|000100000|000001000|000000010)0 vs=Mesh ps=MeshColor def=COUNT:NUM0,TEX:NUM1,COLOUR:NUM2,NORMAL:1,LIT:1,LIGHT:ALT0,VS_UV:NUM1,VS_NRM:1,VS_COL:NUM2,VS_MATW:1,VS_POS:1,GLOW:1
//@tech T0{2,3}{0,1}1000{0,1}0(112000000|114000000|116000000|000110000|000001100|000000011)0 vs=Mesh ps=MeshShadowed def=COUNT:NUM0,TEX:NUM1,COLOUR:NUM2,SHD:ALT0,VS_UV:NUM1,VS_NRM:1,VS_COL:NUM2,VS_MATW:1,VS_POS:1,GLOW:1
//@tech T0{2,3}2{1,2}000{0,1}00000000000 vs=Mesh ps=MeshColor def=COUNT:NUM0,TEX:2,COLOUR:NUM2,NORMAL:1,VS_UV:1,VS_NRM:1,VS_COL:NUM2,VS_MATW:1,GLOW:1
//@tech T0{2,3}2{1,2}000{0,1}0(100000000|000100000|000001000|000000010)0 vs=Mesh ps=MeshColor def=COUNT:NUM0,TEX:2,COLOUR:NUM2,NORMAL:1,LIT:1,LIGHT:ALT0,VS_UV:1,VS_NRM:1,VS_COL:NUM2,VS_MATW:1,VS_POS:1,GLOW:1
//@tech T0{2,3}2{1,2}000{0,1}0(112000000|114000000|116000000|000110000|000001100|000000011)0 vs=Mesh ps=MeshShadowed def=COUNT:NUM0,TEX:2,COLOUR:NUM2,SHD:ALT0,VS_UV:1,VS_NRM:1,VS_COL:NUM2,VS_MATW:1,VS_POS:1,GLOW:1
//@tech T01{1,2}{1,2}{0,1}000{1,2,3}0000000000 vs=Mesh ps=MeshColor def=TEX:NUM0,ALPHA:NUM2,FX:NUM3,NORMAL:1,VS_UV:1,VS_NRM:1,GLOW:1
//@tech T01{1,2}{1,2}{0,1}000{1,2,3}(100000000|000100000|000001000|000000010)0 vs=Mesh ps=MeshColor def=TEX:NUM0,ALPHA:NUM2,FX:NUM3,NORMAL:1,LIT:1,LIGHT:ALT0,VS_UV:1,VS_NRM:1,VS_POS:1,GLOW:1
//@tech T01{1,2}{1,2}{0,1}000{1,2,3}(112000000|114000000|116000000|000110000|000001100|000000011)0 vs=Mesh ps=MeshShadowed def=TEX:NUM0,ALPHA:NUM2,FX:NUM3,SHD:ALT0,VS_UV:1,VS_NRM:1,VS_POS:1,GLOW:1
