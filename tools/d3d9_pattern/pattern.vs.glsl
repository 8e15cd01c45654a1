// Test pattern: positions in clip space, a colour and texture coordinates.
layout(location = OE_ATTR_POSITION0) in vec3 aPos;
layout(location = OE_ATTR_COLOR0) in vec4 aCol;
layout(location = OE_ATTR_TEXCOORD0) in vec2 aUv;
out vec4 vCol;
out vec2 vUv;
void main() {
  gl_Position = vec4(aPos, 1.0);
  vCol = aCol;
  vUv = aUv;
}
