// Ambient occlusion over the renderer's depth and normals.
//@file Ambient Occlusion
//@declare NrmSize PixMul AmbContrast AmbRange AmbScale AmbBias AmbColor
//@tech AO{3,2,1,0}[J][N] vs=Quad ps=AO
//@tech AOBlur{2,1,0} vs=Quad ps=AOBlur

//@ps AO
// The ambient light at the pixel ("AmbColor" times what is not occluded): the linear depth
// ("Pos", read without filtering so that no point floats between a silhouette and what lies
// behind it) is read at points on rings around the pixel spanning "AmbRange" world units; a
// point occludes by how far it lies above the surface's plane (the normal from "Nrm" with N,
// else from the depth's slopes), less "AmbBias", and by 1 / (1 + (distance / "AmbRange")^2).
// The digit is the quality (4, 8, 12 or 16 reads for 0 to 3); J turns the pattern per pixel.
// "AmbScale" and "AmbContrast" shape the result; "PixMul" scales the pixel steps.
in vec2 vUV;
layout(location = 0) out vec4 oC0;
vec3 AOPos(vec2 uv) {
  vec2 size = vec2(textureSize(Pos, 0));
  vec2 texel = clamp(floor(uv * size), vec2(0.0), size - 1.0);
  float z = texelFetch(Pos, ivec2(texel), 0).x;
  uv = (texel + 0.5) / size;  // the point the depth belongs to
  return vec3((uv * Viewport_fovMulSize + Viewport_fovAddSize) * z, z);
}
void main() {
  const int reads = (NUM0 + 1) * 4;
  vec3 p = AOPos(vUV);
#if OPT_N
  vec3 n = normalize(texture(Nrm, vUV).xyz * 2.0 - 1.0);
#else
  vec3 n = cross(dFdx(p), dFdy(p));
  n = dot(n, n) > 1e-12 ? normalize(n) : vec3(0.0, 0.0, -1.0);
  if (dot(n, p) > 0.0) n = -n;
#endif
  float angle = 0.0;
#if OPT_J
  angle = fract(sin(dot(floor(gl_FragCoord.xy), vec2(12.9898, 78.233))) * 43758.5453) * 6.2831853;
#endif
  vec2 radius = AmbRange / max(p.z, 0.05) / abs(Viewport_fovMulSize) * PixMul;
  float occ = 0.0;
  for (int i = 0; i < reads; i++) {
    float a = angle + float(i) * 2.3999632;
    float r = (float(i) + 0.5) / float(reads);
    vec2 uv = vUV + vec2(cos(a), sin(a)) * radius * r;
    vec3 q = AOPos(uv) - p;
    float d = length(q);
    float k = d / AmbRange;
    occ += max(dot(n, q / max(d, 1e-4)) - AmbBias, 0.0) / (1.0 + k * k);
  }
  float ao = pow(clamp(1.0 - occ / float(reads) * AmbScale, 0.0, 1.0), AmbContrast);
  oC0 = vec4(AmbColor.rgb * ao, 0.0);
}

//@ps AOBlur
// A blur of the ambient light that keeps depth edges: the digit + 1 pixels each way (a
// softness of 1 to 3), neighbours of a different depth count less.
in vec2 vUV;
layout(location = 0) out vec4 oC0;
void main() {
  const int r = NUM0 + 1;
  float z = texture(Pos, vUV).x;
  vec4 sum = vec4(0.0);
  float total = 0.0;
  for (int y = -r; y <= r; y++)
    for (int x = -r; x <= r; x++) {
      vec2 uv = vUV + vec2(x, y) * PixSize;
      float w = 1.0 / (1.0 + abs(texture(Pos, uv).x - z) * 20.0);
      sum += texture(Col, uv) * w;
      total += w;
    }
  oC0 = sum / total;
}
