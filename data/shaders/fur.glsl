// "Fur": the fur material's base pass (deferred modes; names Base, skin, texture) and its
// soft shell pass (Soft, skin, point sizes, texture).
//@file Fur
//@tech Base{0,1}{0,1} vs=Mesh ps=MeshPlaceholder def=SKIN:NUM0 placeholder=B09
//@tech Soft{0,1}{0,1}{0,1} vs=Mesh ps=MeshPlaceholder def=SKIN:NUM0 placeholder=B09
