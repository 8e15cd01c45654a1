// Volumetric clouds: a slab of cloud above the camera ("Cloud": scale, density, coverage,
// thickness and height in units of the view range, offset, colour and lit colour) marched
// through the cloud volume ("Vol", detail "Vol1") into a low-resolution image ("Clouds",
// "CloudsD"), composited over the open sky ("CloudsDraw"), and its shadow seen from above
// ("CloudsMap").
//@file Volumetric Clouds
//@tech Clouds vs=Quad ps=VolClouds
//@tech CloudsD vs=Quad ps=VolClouds def=DETAIL:1
//@tech CloudsDraw vs=Quad ps=VolCloudsDraw
//@tech CloudsMap vs=Quad ps=VolCloudsMap

//@ps VolClouds
#ifndef DETAIL
#define DETAIL 0
#endif
in vec2 vUV;
layout(location = 0) out vec4 oC0;
float Density(vec3 p) {
  float v = texture(Vol, fract(p)).r;
#if DETAIL
  v = v * 0.8 + texture(Vol1, fract(p * 3.7)).r * 0.2;
#endif
  return clamp((v - Cloud_coverage) / max(1.0 - Cloud_coverage, 1e-3), 0.0, 1.0);
}
void main() {
  // The view ray in world space through the camera matrix rows of "MatrixCam".
  vec3 v = normalize(vec3(vUV * Viewport_fovMulSize + Viewport_fovAddSize, 1.0));
  vec3 d = normalize(vec3(dot(MatrixCam(0).xyz, v), dot(MatrixCam(1).xyz, v), dot(MatrixCam(2).xyz, v)));
  if (d.y <= 0.02 || Cloud_height <= 0.0) {
    oC0 = vec4(0.0);
    return;
  }
  const int N = 12;
  float t0 = Cloud_height / d.y, dt = Cloud_thickness / d.y / float(N);
  float a = 0.0, lit = 0.0;
  for (int i = 0; i < N; i++) {
    float t = t0 + (float(i) + 0.5) * dt;
    vec3 p = d * t;
    float h = (p.y - Cloud_height) / Cloud_thickness;
    float s = Density(vec3((p.x + Cloud_offset.x) * Cloud_scale, h, (p.z + Cloud_offset.z) * Cloud_scale));
    float k = 1.0 - exp(-s * Cloud_density * 40.0 * dt / Cloud_thickness * d.y);
    lit += (1.0 - a) * k * h;
    a += (1.0 - a) * k;
  }
  vec3 c = mix(Cloud_color, Cloud_lightColor, a > 0.0 ? clamp(lit / a, 0.0, 1.0) : 0.0);
  oC0 = vec4(c, a * clamp((d.y - 0.02) * 10.0, 0.0, 1.0));
}

//@ps VolCloudsDraw
// The clouds over the open sky only: pixels whose depth ("Pos") reaches the far distance.
in vec2 vUV;
layout(location = 0) out vec4 oC0;
void main() {
  vec4 c = texture(Col, vUV);
  float open = texture(Pos, vUV).x >= Viewport_range.y * 0.99 ? 1.0 : 0.0;
  oC0 = vec4(c.rgb, c.a * open);
}

//@ps VolCloudsMap
// The light let through the slab straight down at each place of the tile (1 clear, 0 dark).
in vec2 vUV;
layout(location = 0) out vec4 oC0;
void main() {
  const int N = 6;
  float a = 0.0;
  for (int i = 0; i < N; i++) {
    float h = (float(i) + 0.5) / float(N);
    float v = texture(Vol, fract(vec3((vUV.x + Cloud_offset.x) * Cloud_scale, h, (vUV.y + Cloud_offset.z) * Cloud_scale))).r;
    float s = clamp((v - Cloud_coverage) / max(1.0 - Cloud_coverage, 1e-3), 0.0, 1.0);
    a += (1.0 - a) * (1.0 - exp(-s * Cloud_density * 4.0 / float(N)));
  }
  oC0 = vec4(1.0 - a);
}
