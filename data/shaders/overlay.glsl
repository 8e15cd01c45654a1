// "Overlay": mesh overlays, the decals cut out of a mesh's surface. Their geometry holds only
// positions, in the space of the overlay's volume matrix; "MatrixOC" (first matrix) takes them
// to camera space and "OverlayMatrix" (the volume matrix inverted, three rows) into the
// volume, the cube (-1..1): its x and y span the decal's colour texture ("Col", times the
// material's colour), its z fades the decal out towards the volume's front and back.
// Names: T, 0, then 1 with the normal texture ("Nrm"): the surface normal, bent by that
// texture along the decal's axes, goes to the second target in camera space (0..1 per
// channel) for the overlay pass's normal buffer.
//@file Overlay
//@tech T0{0,1} vs=Overlay ps=Overlay def=NRM:NUM0

//@vs Overlay
layout(location = OE_ATTR_POSITION0) in vec3 aPos;
#ifndef NRM
#define NRM 0
#endif
out vec3 vVol;
#if NRM
out vec3 vView;
#endif
void main() {
  vec4 p = vec4(aPos, 1.0);
  vec3 v = vec3(dot(MatrixOC(0, 0), p), dot(MatrixOC(0, 1), p), dot(MatrixOC(0, 2), p));
  gl_Position = ViewToClip(v, MatrixProj(0), MatrixProj(1), MatrixProj(2), MatrixProj(3));
  vVol = vec3(dot(OverlayMatrix(0), p), dot(OverlayMatrix(1), p), dot(OverlayMatrix(2), p));
#if NRM
  vView = v;
#endif
}

//@ps Overlay
#ifndef NRM
#define NRM 0
#endif
in vec3 vVol;
#if NRM
in vec3 vView;
layout(location = 1) out vec4 oC1;
#endif
layout(location = 0) out vec4 oC0;
void main() {
  vec2 uv = vVol.xy * vec2(0.5, -0.5) + 0.5;
  vec4 c = Material_color * texture(Col, uv);
  c.a *= clamp((1.0 - abs(vVol.z)) * 4.0, 0.0, 1.0);
  oC0 = c;
#if NRM
  // The surface's frame from the screen-space changes of the camera-space position and of
  // the texture coordinates; the normal faces the camera.
  vec3 dx = dFdx(vView), dy = dFdy(vView);
  vec3 n = normalize(cross(dx, dy));
  if (dot(n, vView) > 0.0) n = -n;
  vec2 ux = dFdx(uv), uy = dFdy(uv);
  vec3 px = cross(n, dx), py = cross(dy, n);
  vec3 t = py * ux.x + px * uy.x;
  vec3 b = py * ux.y + px * uy.y;
  float len = max(max(dot(t, t), dot(b, b)), 1e-20);
  vec3 m = texture(Nrm, uv).xyz * 2.0 - 1.0;
  vec3 bent = normalize((t * m.x + b * m.y) * inversesqrt(len) + n * m.z);
  oC1 = vec4(bent * 0.5 + 0.5, c.a);
#endif
}
