// "World Editor": the world editor's views of the terrain and the objects. The colour
// techniques draw a part lit by "Light_dir" and the ambient colour in one flat colour:
// "White", "WhiteVtx" (white times the vertex colour), "Green", "Yellow" and "Red" (the
// number-of-materials view: one, two and three materials). The overlay techniques are
// blended over the terrain in world space (the camera-space position taken back through
// "MatrixCam"): "Circle" and "Square" the brush (its edge, the inner edge where its softness
// begins, and its weight as a faint fill), "Grid" the placement grid (lines and a faint
// checker); their "T" forms draw the lines only.
//@file World Editor
//@declare EditorBrushPos EditorBrushRadius EditorBrushSoft EditorBrushRot EditorBrushColor EditorGridSize
//@tech White vs=Mesh ps=EditorColor def=TINT:0,VS_NRM:1
//@tech WhiteVtx vs=Mesh ps=EditorColor def=TINT:0,COLOUR:1,VS_NRM:1,VS_COL:1
//@tech Green vs=Mesh ps=EditorColor def=TINT:1,VS_NRM:1
//@tech Yellow vs=Mesh ps=EditorColor def=TINT:2,VS_NRM:1
//@tech Red vs=Mesh ps=EditorColor def=TINT:3,VS_NRM:1
//@tech Circle vs=Mesh ps=EditorOverlay def=SHAPE:0,VS_POS:1
//@tech CircleT vs=Mesh ps=EditorOverlay def=SHAPE:0,OUTLINE:1,VS_POS:1
//@tech Square vs=Mesh ps=EditorOverlay def=SHAPE:1,VS_POS:1
//@tech SquareT vs=Mesh ps=EditorOverlay def=SHAPE:1,OUTLINE:1,VS_POS:1
//@tech Grid vs=Mesh ps=EditorOverlay def=SHAPE:2,VS_POS:1
//@tech GridT vs=Mesh ps=EditorOverlay def=SHAPE:2,OUTLINE:1,VS_POS:1

// The brush: its centre (world x and z), radius R (world units), softness S (the fraction of
// the radius over which its weight falls to 0) and rotation (sine, cosine); the colour of
// the overlay; the grid's cell size (world units).
//@const float2 EditorBrushPos
//@const float EditorBrushRadius = 1
//@const float EditorBrushSoft = 0.5
//@const float2 EditorBrushRot = 0 1
//@const float4 EditorBrushColor = 1 0.55 0.1 1
//@const float EditorGridSize = 1

// A camera-space position back into the world through "MatrixCam".
vec3 EditorCamToWorld(vec3 v) {
  vec4 r0 = MatrixCam(0), r1 = MatrixCam(1), r2 = MatrixCam(2);
  return vec3(dot(v, r0.xyz), dot(v, r1.xyz), dot(v, r2.xyz)) + vec3(r0.w, r1.w, r2.w);
}

//@ps EditorColor
#ifndef COLOUR
#define COLOUR 0
#endif
in vec3 vNrm;
#if COLOUR
in vec4 vCol;
#endif
layout(location = 0) out vec4 oC0;
void main() {
  const vec3 tints[4] = vec3[4](vec3(1.0), vec3(0.0, 1.0, 0.0), vec3(1.0, 1.0, 0.0), vec3(1.0, 0.0, 0.0));
  vec4 c = vec4(tints[TINT], 1.0);
#if COLOUR
  c *= vCol;
#endif
  vec3 n = normalize(gl_FrontFacing ? vNrm : -vNrm);
  c.rgb *= AmbColor.rgb + LitDir(n, Light_dir_dir, Light_dir_color);
  oC0 = c;
}

//@ps EditorOverlay
#ifndef OUTLINE
#define OUTLINE 0
#endif
in vec3 vPos;
layout(location = 0) out vec4 oC0;

// A line about one pixel wide where the value d crosses the level: 1 on it, 0 a pixel away.
float EditorLine(float d, float level) {
  float px = max(fwidth(d), 1e-6);
  return 1.0 - clamp(abs(d - level) / px - 0.5, 0.0, 1.0);
}

// The brush weight at the distance d: 1 inside (1 - S) R, falling to 0 at R by the smooth
// falloff 1 - 22/9 t^2 + 17/9 t^4 - 4/9 t^6.
float EditorBrushWeight(float d) {
  float r = EditorBrushRadius, s = EditorBrushSoft * r;
  if (r <= 0.0 || d >= r) return 0.0;
  float t = s > 0.0 ? max(d - (r - s), 0.0) / s : 0.0;
  float t2 = t * t;
  return 1.0 - 22.0 / 9.0 * t2 + 17.0 / 9.0 * t2 * t2 - 4.0 / 9.0 * t2 * t2 * t2;
}

void main() {
  vec2 w = EditorCamToWorld(vPos).xz;
  float a;
#if SHAPE == 2
  vec2 g = w / max(EditorGridSize, 1e-4);
  vec2 f = abs(fract(g + 0.5) - 0.5);  // distance to the nearest line, in cells
  vec2 px = max(fwidth(g), vec2(1e-6));
  vec2 on = 1.0 - clamp(f / px - 0.5, 0.0, 1.0);
  a = max(on.x, on.y);
  #if !OUTLINE
  // Every other cell a little darker.
  a = max(a, mod(floor(g.x) + floor(g.y), 2.0) * 0.12);
  #endif
#else
  vec2 p = w - EditorBrushPos;
  float s = EditorBrushRot.x, c = EditorBrushRot.y;
  p = vec2(p.x * c - p.y * s, p.x * s + p.y * c);
  #if SHAPE == 0
  float d = length(p);
  #else
  float d = max(abs(p.x), abs(p.y));
  #endif
  float r = EditorBrushRadius;
  a = max(EditorLine(d, r), 0.5 * EditorLine(d, r * (1.0 - EditorBrushSoft)));
  #if !OUTLINE
  a = max(a, 0.25 * EditorBrushWeight(d));
  #endif
#endif
  oC0 = vec4(EditorBrushColor.rgb, EditorBrushColor.a * a);
}
