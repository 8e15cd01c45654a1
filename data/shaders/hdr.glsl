// Eye adaptation: the luminance chain and the tone mapping.
//@file Hdr
//@declare HdrExposure HdrContrast HdrMaxDark HdrMaxBright
//@tech HdrDS0[C][W] vs=Quad ps=Placeholder placeholder
//@tech HdrDS1 vs=Quad ps=Placeholder placeholder
//@tech HdrUpdate vs=Quad ps=Placeholder placeholder
//@tech Hdr vs=Quad ps=Placeholder placeholder
