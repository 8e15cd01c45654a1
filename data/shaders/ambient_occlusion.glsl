// Ambient occlusion over the renderer's depth and normals.
//@file Ambient Occlusion
//@declare NrmSize PixMul AmbContrast AmbRange AmbScale AmbBias AmbColor
//@tech AO{3,2,1,0}[J][N] vs=Quad ps=Placeholder placeholder
//@tech AOBlur{2,1,0} vs=Quad ps=Placeholder placeholder
