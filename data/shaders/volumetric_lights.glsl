// Volumetric glow of lights.
//@file Volumetric Lights
//@declare Light_point_range
//@tech VolDir{6,5,4,3,2,1}[C] vs=Quad ps=Placeholder placeholder
//@tech VolPnt vs=Quad ps=Placeholder placeholder
//@tech VolSqr vs=Quad ps=Placeholder placeholder
//@tech VolCone vs=Quad ps=Placeholder placeholder
//@tech Volumetric vs=Quad ps=Placeholder placeholder
//@tech VolumetricA vs=Quad ps=Placeholder placeholder
