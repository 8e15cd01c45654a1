// "Early Z": the depth pre-pass of opaque parts without alpha test or effects. Names: T and
// the skin digit.
//@file Early Z
//@tech T{0,1} vs=Mesh ps=Depth def=SKIN:NUM0

//@ps Depth
layout(location = 0) out vec4 oC0;
void main() { oC0 = vec4(0.0); }
