// Test pattern: the vertex colour, times the texture where PC[0].x is 1.
uniform sampler2D S0;
in vec4 vCol;
in vec2 vUv;
layout(location = 0) out vec4 oC0;
void main() {
  vec4 t = texture(S0, vUv);
  oC0 = vCol * mix(vec4(1.0), t, PC[0].x);
}
