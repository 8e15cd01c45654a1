// "Deferred": the deferred renderer's geometry pass (modes 2 and 3; 3 never uses a detail
// texture). Names: T, then skin, material count, texture, bump (0 none, 1 flat, 2 normal
// map, 3 and 4 parallax, 5 relief), alpha test, detail, macro, reflection, vertex colour,
// effect, tessellation.
//@file Deferred
//@tech T{0,1}1{0,1}1{0,1}{0,1}{0,1}{0,1}{0,1}00 vs=Mesh ps=MeshPlaceholder def=SKIN:NUM0 placeholder=B06
//@tech T{0,1}12{1,2,3,4,5}{0,1}{0,1}{0,1}{0,1}{0,1}00 vs=Mesh ps=MeshPlaceholder def=SKIN:NUM0 placeholder=B06
//@tech T0{2,3}{0,1}10{0,1}{0,1}0{0,1}00 vs=Mesh ps=MeshPlaceholder placeholder=B06
//@tech T0{2,3}2{1,2,3,5}0{0,1}{0,1}0{0,1}00 vs=Mesh ps=MeshPlaceholder placeholder=B06
//@tech T01{1,2}{1,2}{0,1}0000{1,2,3}0 vs=Mesh ps=MeshPlaceholder def=FX:NUM3 placeholder=B06
//@tech T{0,1}1000000{0,1}00 vs=Mesh ps=MeshPlaceholder def=SKIN:NUM0 placeholder=B06
