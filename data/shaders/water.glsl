// Lakes, rivers and the ocean, unlit and lit by each light kind with and without shadows.
//@file Water
//@tech Lake vs=Quad ps=Placeholder placeholder
//@tech River vs=Quad ps=Placeholder placeholder
//@tech Ocean vs=Quad ps=Placeholder placeholder
//@tech LakeL{0,1,2,3,4,5,6}[S] vs=Quad ps=Placeholder placeholder
//@tech RiverL{0,1,2,3,4,5,6}[S] vs=Quad ps=Placeholder placeholder
//@tech OceanL{0,1,2,3,4,5,6}[S] vs=Quad ps=Placeholder placeholder
