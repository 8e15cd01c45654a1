// The main shader: 2D drawing and text, screen-space passes, and the scene passes that the
// renderer draws with it.
//@file Main
//@declare PixSize ImgSize RTSizeI Coords Viewport PixelOffset MatrixAngVelCam MatrixAngVel MatrixVel MatrixOC
//@declare MatrixCam MatrixProj ClipPlane Material MultiMaterial0 MultiMaterial1 MultiMaterial2 MultiMaterial3
//@declare Light_dir Light_point Light_sqr Light_cone Step Color Highlight BehindBias VtxSkinning VtxHeightmap
//@declare VtxNrmMulAdd FontShadow FontPow FontShade0 FontShade1 LightMapScale LightMapColAdd LightMapSpecular
//@declare BendTime BumpAspectSteps Volume Sun SkyDnsExp SkyHorExp SkyBoxBlend SkyHorCol SkySkyCol SkyStarOrn
//@declare SkyFracMad SkyDnsMad SkySunHighlight SkySunPos FogColor_Density LocalFogColor_Density LocalFogInside
//@declare VertexFogMad VertexFogColor ShdStep ShdsVec ShdsRange ShdJitterD ShdJitter ShdRange ShdRangeMul
//@declare ShdRangeAdd ShdMatrix ShdMatrix4 ShdMatrix6 ParticleFrames DecalParams OverlayParams
//@declare BloomOriginal BloomScale BloomCut BloomContrast AmbContrast AmbRange AmbScale AmbBias AmbColor
//@declare MotionScale_2 HdrExposure HdrContrast HdrMaxDark HdrMaxBright DofPower DofZ DofRange
//@declare TesselationDensity GrassRangeSqr AllowBackFlip

// ---- 2D in screen units (the batcher's kinds 1 to 6)
//@tech Draw2DFlat vs=Flat2D ps=Flat
//@tech Draw2DCol vs=Col2D ps=Col
//@tech DrawTex vs=Tex2D ps=Tex
//@tech DrawTexC vs=Tex2D ps=TexC
//@tech DrawTexHq vs=Tex2D ps=TexHq
//@tech DrawMask vs=Mask2D ps=Mask
//@tech FontH vs=Font2D ps=Font

// ---- 3D (the batcher's kinds 7, 8, 9, 12 and 13)
//@tech Draw3DFlat vs=Flat3D ps=Flat
//@tech Draw3DCol vs=Col3D ps=Col
//@tech Simple vs=Simple ps=Simple
//@tech Bilb vs=Bilb ps=Bilb

// ---- full-screen passes over clip-space quads
//@tech SetCol vs=Quad ps=SetCol
//@tech Draw vs=Quad ps=Draw
//@tech DrawC vs=Quad ps=TexC
//@tech Blend vs=Quad ps=Blend
//@tech Fade vs=Quad ps=Fade
//@tech DownSample vs=Quad ps=DownSample
//@tech DownSampleC vs=Quad ps=DownSample def=CLAMP:1
//@tech BlurX vs=Quad ps=Blur def=DIR:vec2(1.0,0.0)
//@tech BlurY vs=Quad ps=Blur def=DIR:vec2(0.0,1.0)
//@tech MaxX vs=Quad ps=Max def=DIR:vec2(1.0,0.0)
//@tech MaxY vs=Quad ps=Max def=DIR:vec2(0.0,1.0)
//@tech ColTrans vs=Quad ps=ColTrans
//@tech ColTransHB vs=Quad ps=ColTransHSB def=SATURATION:0
//@tech ColTransHSB vs=Quad ps=ColTransHSB def=SATURATION:1

// ---- deferred lights, added into the light-accumulation image (LightDeferred below)
//@tech LightDir[S][M][W] vs=Quad ps=LightDeferred def=LIGHT:0
//@tech LightPnt[S][M][W] vs=Quad ps=LightDeferred def=LIGHT:1
//@tech LightSqr[S][M][W] vs=Quad ps=LightDeferred def=LIGHT:2
//@tech LightCone[S][I][M][W] vs=Quad ps=LightDeferred def=LIGHT:3

// ---- the frame renderer's screen-space steps
//@tech LinearizeDepth{0,1,2} vs=Quad ps=LinearizeDepth
//@tech LinearizeDepthP{0,1,2} vs=Quad ps=LinearizeDepth def=PERSPECTIVE:1
//@tech LinearizeDepthRAWZ vs=Quad ps=LinearizeDepth
//@tech LinearizeDepthRAWZP vs=Quad ps=LinearizeDepth def=PERSPECTIVE:1
//@tech RebuildDepth vs=Quad ps=RebuildDepth
//@tech RebuildDepthP vs=Quad ps=RebuildDepth def=PERSPECTIVE:1
//@tech DownSampleDepth vs=Quad ps=DownSampleDepth
//@tech EdgeMask vs=Quad ps=EdgeMask
//@tech ClearSkyVel vs=QuadFar ps=ClearSkyVel
//@tech ColLight{0,1,2}[C] vs=Quad ps=ColLight
//@tech CelShade vs=Quad ps=CelShade
//@tech EdgeDetect vs=Quad ps=EdgeDetect
//@tech EdgeDetectA vs=Quad ps=EdgeDetectA
//@tech Outline vs=Quad ps=Outline
//@tech OutlineSS vs=Quad ps=Outline def=SS:1
//@tech ParticleDraw vs=Quad ps=PaletteDraw
//@tech Bloom[G]DS[C][H] vs=Quad ps=BloomDS
//@tech Bloom vs=Quad ps=Bloom
//@tech BloomD vs=Quad ps=Bloom def=DITHER:1
//@tech Combine vs=Quad ps=Combine
//@tech CombineSS vs=Quad ps=Combine def=SS:1
//@tech CombineSSAlpha vs=Quad ps=CombineSSAlpha
//@tech CombineMS vs=Quad ps=Combine def=MS:1
//@tech EdgeSoften vs=Quad ps=EdgeSoften def=TAPS:2
//@tech EdgeSoftenF vs=Quad ps=EdgeSoften def=TAPS:1
//@tech EdgeSoftenEdgeDetect vs=Quad ps=EdgeSoftenDetect
//@tech EdgeSoftenCalcDist vs=Quad ps=EdgeSoftenDist
//@tech EdgeSoftenApply vs=Quad ps=EdgeSoftenApply
//@tech Dither vs=Quad ps=Dither

// ---- particles (the batcher's kinds 9 and 10): flat dots, the image times the colour, and
// the image's atlas frames with P (palette passes), S (soft) and A repeated for the frame blend
//@tech ParticleFlat vs=Particle ps=ParticleFlat
//@tech ParticleCol vs=Particle ps=Particle def=PALETTE:0,SOFT:0,FRAME:0
//@tech ParticleTex[P][S](AA|A|) vs=Particle ps=Particle def=PALETTE:OPT_P,SOFT:OPT_S,FRAMEALT:ALT0

// ---- sky, sun rays and fog
//@tech SkyTF{2,1}[C] vs=Sky ps=Sky def=BOXES:NUM0,FLAT:1
//@tech SkyT{2,1}{2,1,0} vs=Sky ps=Sky def=BOXES:NUM0
//@tech SkyAF[V][S][C] vs=Sky ps=Sky def=FLAT:1
//@tech SkyA[V][S][D]{2,1,0} vs=Sky ps=Sky
//@tech SunRaysPre vs=Quad ps=SunRaysPre
//@tech SunRays vs=Quad ps=SunRays
//@tech SunRaysH vs=Quad ps=SunRays def=MASK:1
//@tech SunRaysSoft vs=Quad ps=SunRaysSoft
//@tech Fog vs=Quad ps=Fog
//@tech Fog1 vs=Quad ps=Fog

// ---- screen effects: the laser beam, the ripple and titles
//@tech Laser vs=Quad ps=Laser
//@tech LaserN vs=Quad ps=Laser def=NRM:1
//@tech Ripple vs=Quad ps=Ripple
//@tech RippleF vs=Quad ps=Ripple def=FADE:1
//@tech Titles vs=Quad ps=Titles

// ---- shadows
//@tech ShdsDir vs=ShadowVolume ps=ShadowVolume def=POINT:0
//@tech ShdsDirS vs=ShadowVolume ps=ShadowVolume def=POINT:0,SKIN:1
//@tech ShdsPnt vs=ShadowVolume ps=ShadowVolume def=POINT:1
//@tech ShdsPntS vs=ShadowVolume ps=ShadowVolume def=POINT:1,SKIN:1
//@tech ShdBlur[H][W] vs=Quad ps=ShdBlur
//@tech ShdDir{1,2,3,4,5,6}[C] vs=Quad ps=ShdDir def=SPLITS:NUM0
//@tech ShdPnt vs=Quad ps=ShdPnt
//@tech ShdCone vs=Quad ps=ShdCone

// ---- decals projected onto the scene
//@tech Decal vs=Quad ps=Decal
//@tech DecalN vs=Quad ps=Decal def=NRM:1
//@tech DecalP vs=Quad ps=Decal def=PARAMS:1

// Ordered dithering: a 4 x 4 Bayer threshold in -0.5..0.5 of one 8-bit step at the pixel.
float DitherOffset(vec2 frag) {
  const float m[16] = float[16](0.0, 8.0, 2.0, 10.0, 12.0, 4.0, 14.0, 6.0, 3.0, 11.0, 1.0, 9.0, 15.0, 7.0, 13.0, 5.0);
  ivec2 p = ivec2(mod(frag, 4.0));
  return ((m[p.y * 4 + p.x] + 0.5) / 16.0 - 0.5) / 255.0;
}

//@vs Flat2D
layout(location = OE_ATTR_POSITION0) in vec2 aPos;
void main() { gl_Position = ScreenToClip(aPos, Coords); }

//@vs Col2D
layout(location = OE_ATTR_POSITION0) in vec2 aPos;
layout(location = OE_ATTR_COLOR1) in vec4 aCol;
out vec4 vCol;
void main() {
  gl_Position = ScreenToClip(aPos, Coords);
  vCol = aCol;
}

//@vs Tex2D
layout(location = OE_ATTR_POSITION0) in vec2 aPos;
layout(location = OE_ATTR_TEXCOORD0) in vec2 aUV;
out vec2 vUV;
void main() {
  gl_Position = ScreenToClip(aPos, Coords);
  vUV = aUV;
}

//@vs Mask2D
layout(location = OE_ATTR_POSITION0) in vec2 aPos;
layout(location = OE_ATTR_TEXCOORD0) in vec2 aUV;
layout(location = OE_ATTR_TEXCOORD1) in vec2 aUV1;
out vec2 vUV;
out vec2 vUV1;
void main() {
  gl_Position = ScreenToClip(aPos, Coords);
  vUV = aUV;
  vUV1 = aUV1;
}

//@vs Font2D
layout(location = OE_ATTR_POSITION0) in vec2 aPos;
layout(location = OE_ATTR_TEXCOORD0) in vec2 aUV;
layout(location = OE_ATTR_PSIZE0) in float aShade;
out vec2 vUV;
out float vShade;
void main() {
  gl_Position = ScreenToClip(aPos, Coords);
  vUV = aUV;
  vShade = aShade;
}

//@vs Flat3D
layout(location = OE_ATTR_POSITION0) in vec3 aPos;
void main() {
  vec3 v = WorldToView(aPos, MatrixCam(0), MatrixCam(1), MatrixCam(2));
  gl_Position = ViewToClip(v, MatrixProj(0), MatrixProj(1), MatrixProj(2), MatrixProj(3));
}

//@vs Col3D
layout(location = OE_ATTR_POSITION0) in vec3 aPos;
layout(location = OE_ATTR_COLOR1) in vec4 aCol;
out vec4 vCol;
void main() {
  vec3 v = WorldToView(aPos, MatrixCam(0), MatrixCam(1), MatrixCam(2));
  gl_Position = ViewToClip(v, MatrixProj(0), MatrixProj(1), MatrixProj(2), MatrixProj(3));
  vCol = aCol;
}

//@vs Simple
layout(location = OE_ATTR_POSITION0) in vec3 aPos;
layout(location = OE_ATTR_NORMAL0) in vec3 aNrm;
layout(location = OE_ATTR_TEXCOORD0) in vec2 aUV;
layout(location = OE_ATTR_COLOR1) in vec4 aCol;
out vec2 vUV;
out vec4 vCol;
out vec3 vNrm;
void main() {
  vec3 v = WorldToView(aPos, MatrixCam(0), MatrixCam(1), MatrixCam(2));
  gl_Position = ViewToClip(v, MatrixProj(0), MatrixProj(1), MatrixProj(2), MatrixProj(3));
  vNrm = aNrm * VtxNrmMulAdd.x + VtxNrmMulAdd.y;
  vUV = aUV;
  vCol = aCol;
}

//@vs Bilb
// A camera-facing sprite: every corner sits at the position (plus the second position) and
// is spread in camera space by its corner coordinates times the size.
layout(location = OE_ATTR_POSITION0) in vec3 aPos;
layout(location = OE_ATTR_POSITION1) in vec3 aPos1;
layout(location = OE_ATTR_TEXCOORD0) in vec2 aUV;
layout(location = OE_ATTR_TEXCOORD1) in vec2 aSize;
layout(location = OE_ATTR_COLOR1) in vec4 aCol;
out vec2 vUV;
out vec4 vCol;
void main() {
  vec3 v = WorldToView(aPos + aPos1, MatrixCam(0), MatrixCam(1), MatrixCam(2));
  v.xy += vec2(aUV.x * 2.0 - 1.0, 1.0 - aUV.y * 2.0) * aSize;
  gl_Position = ViewToClip(v, MatrixProj(0), MatrixProj(1), MatrixProj(2), MatrixProj(3));
  vUV = aUV;
  vCol = aCol;
}

//@vs Particle
// A camera-facing quad: the four corners of a particle share its position, size, angle,
// frame and colour and spread from it by their corner coordinates, turned by the angle;
// "MatrixOC" (first matrix) takes positions to camera space. The frame (kind 10; kind 9
// leaves it 0) picks a cell of the atlas of "ParticleFrames" (across, down) and the next
// one, with the fraction between them.
layout(location = OE_ATTR_POSITION0) in vec3 aPos;
layout(location = OE_ATTR_TEXCOORD0) in vec2 aCorner;
layout(location = OE_ATTR_TEXCOORD1) in vec2 aSizeAngle;
layout(location = OE_ATTR_PSIZE0) in float aFrame;
layout(location = OE_ATTR_COLOR1) in vec4 aCol;
out vec2 vCorner;
out vec2 vUV0;
out vec2 vUV1;
out float vBlend;
out vec4 vCol;
out vec3 vClip;   // clip x, y and w
out vec2 vDepth;  // camera-space depth and size
void main() {
  vec4 p = vec4(aPos, 1.0);
  vec3 v = vec3(dot(MatrixOC(0, 0), p), dot(MatrixOC(0, 1), p), dot(MatrixOC(0, 2), p));
  vec2 d = vec2(aCorner.x * 2.0 - 1.0, 1.0 - aCorner.y * 2.0);
  float c = cos(aSizeAngle.y), s = sin(aSizeAngle.y);
  v.xy += vec2(d.x * c - d.y * s, d.x * s + d.y * c) * aSizeAngle.x;
  gl_Position = ViewToClip(v, MatrixProj(0), MatrixProj(1), MatrixProj(2), MatrixProj(3));
  vec2 n = max(floor(ParticleFrames), vec2(1.0));
  float cells = n.x * n.y, f = max(aFrame, 0.0);
  float f0 = mod(floor(f), cells), f1 = mod(f0 + 1.0, cells);
  vUV0 = (aCorner + vec2(mod(f0, n.x), floor(f0 / n.x))) / n;
  vUV1 = (aCorner + vec2(mod(f1, n.x), floor(f1 / n.x))) / n;
  vBlend = fract(f);
  vCorner = aCorner;
  vCol = aCol;
  vClip = gl_Position.xyw;
  vDepth = vec2(v.z, aSizeAngle.x);
}

//@ps ParticleFlat
// A round dot in the vertex colour, fading towards its rim.
in vec2 vCorner;
in vec4 vCol;
layout(location = 0) out vec4 oC0;
void main() {
  float r = length(vCorner * 2.0 - 1.0);
  oC0 = vec4(vCol.rgb, vCol.a * clamp(1.0 - r, 0.0, 1.0));
}

//@ps Particle
// The image ("Col") in the particle's atlas cell (FRAME 0), blended with the next cell's
// (1), or with a smoothed blend (2), times the vertex colour. PALETTE: the colour's channels
// (weights of the palette's colours, the particle's alpha already in them) times the image's
// alpha, for the palette image. SOFT: faded where the particle comes within its size of the
// scene behind it (the linear depth "Pos").
#ifdef FRAMEALT
#define FRAME (2 - FRAMEALT)
#endif
in vec2 vUV0;
in vec2 vUV1;
in float vBlend;
in vec4 vCol;
in vec3 vClip;
in vec2 vDepth;
layout(location = 0) out vec4 oC0;
void main() {
  vec4 t = texture(Col, vUV0);
#if FRAME == 1
  t = mix(t, texture(Col, vUV1), vBlend);
#elif FRAME == 2
  t = mix(t, texture(Col, vUV1), smoothstep(0.0, 1.0, vBlend));
#endif
#if PALETTE
  vec4 c = vCol * t.a;
#else
  vec4 c = t * vCol;
#endif
#if SOFT
  vec2 uv = vClip.xy / vClip.z * Viewport_posToTexMul + Viewport_posToTexAdd;
  float soft = clamp((texture(Pos, uv).x - vDepth.x) / max(vDepth.y, 1e-3), 0.0, 1.0);
  #if PALETTE
  c *= soft;
  #else
  c.a *= soft;
  #endif
#endif
  oC0 = c;
}

//@ps Flat
layout(location = 0) out vec4 oC0;
void main() { oC0 = Color(0) + Color(1); }

//@ps Col
// The vertex colours as they are: the multiplying and added colours that an earlier draw left
// never reach gradients and other vertex-coloured shapes.
in vec4 vCol;
layout(location = 0) out vec4 oC0;
void main() { oC0 = vCol; }

//@ps Tex
in vec2 vUV;
layout(location = 0) out vec4 oC0;
void main() { oC0 = texture(Col, vUV); }

//@ps TexC
in vec2 vUV;
layout(location = 0) out vec4 oC0;
void main() { oC0 = texture(Col, vUV) * Color(0) + Color(1); }

//@ps TexHq
// Four samples a quarter of a screen pixel apart: minified images keep their detail
// without shimmering.
in vec2 vUV;
layout(location = 0) out vec4 oC0;
void main() {
  vec2 dx = dFdx(vUV) * 0.25, dy = dFdy(vUV) * 0.25;
  vec4 c = texture(Col, vUV - dx - dy) + texture(Col, vUV + dx - dy) + texture(Col, vUV - dx + dy) +
           texture(Col, vUV + dx + dy);
  oC0 = c * 0.25 * Color(0) + Color(1);
}

//@ps Mask
in vec2 vUV;
in vec2 vUV1;
layout(location = 0) out vec4 oC0;
void main() {
  vec4 c = texture(Col, vUV) * Color(0) + Color(1);
  oC0 = vec4(c.rgb, c.a * texture(Col1, vUV1).a);
}

//@ps Font
// Glyph coverage in alpha, its soft shadow in luminance. The shade runs from the top of the
// glyph (1.2) to its bottom (-0.8): full colour at the top, FontShade0 of it at the bottom.
// The glyph lies over its black shadow, whose strength is FontShadow.
in vec2 vUV;
in float vShade;
layout(location = 0) out vec4 oC0;
void main() {
  vec4 t = texture(Col, vUV);
  float glyph = pow(t.a, FontPow);
  float shadow = t.r * FontShadow;
  float a = glyph + shadow * (1.0 - glyph);
  float s = mix(FontShade0, 1.0, clamp(vShade, 0.0, 1.0));
  vec3 c = a > 0.0 ? Color(0).rgb * s * (glyph / a) : vec3(0.0);
  oC0 = vec4(c, Color(0).a * a) + Color(1);
}

//@ps Simple
in vec2 vUV;
in vec4 vCol;
in vec3 vNrm;
layout(location = 0) out vec4 oC0;
void main() {
  float light = 0.6 + 0.4 * abs(normalize(vNrm).z);
  vec4 c = texture(Col, vUV) * vCol * Color(0);
  oC0 = vec4(c.rgb * light, c.a) + Color(1);
}

//@ps Bilb
in vec2 vUV;
in vec4 vCol;
layout(location = 0) out vec4 oC0;
void main() { oC0 = texture(Col, vUV) * vCol; }

//@ps SetCol
layout(location = 0) out vec4 oC0;
void main() { oC0 = Color(0); }

//@ps Draw
in vec2 vUV;
layout(location = 0) out vec4 oC0;
void main() { oC0 = texture(Col, vUV); }

//@ps Blend
// The image with its alpha scaled by "Step" (the screen fade draws with it).
in vec2 vUV;
layout(location = 0) out vec4 oC0;
void main() {
  vec4 c = texture(Col, vUV);
  oC0 = vec4(c.rgb, c.a * Step);
}

//@ps Fade
// The image faded towards the colour by "Step".
in vec2 vUV;
layout(location = 0) out vec4 oC0;
void main() { oC0 = mix(texture(Col, vUV), Color(0), Step); }

//@ps DownSample
// The average of the four source pixels around the target pixel's centre.
in vec2 vUV;
layout(location = 0) out vec4 oC0;
void main() {
  vec2 h = PixSize * 0.5;
  vec4 c = (texture(Col, vUV + vec2(-h.x, -h.y)) + texture(Col, vUV + vec2(h.x, -h.y)) +
            texture(Col, vUV + vec2(-h.x, h.y)) + texture(Col, vUV + vec2(h.x, h.y))) * 0.25;
#if defined(CLAMP)
  c = clamp(c, 0.0, 1.0);
#endif
  oC0 = c;
}

//@ps Blur
// A Gaussian over nine source pixels along DIR.
in vec2 vUV;
layout(location = 0) out vec4 oC0;
void main() {
  const float w[5] = float[5](0.2270270, 0.1945946, 0.1216216, 0.0540541, 0.0162162);
  vec2 d = DIR * PixSize;
  vec4 c = texture(Col, vUV) * w[0];
  for (int i = 1; i < 5; i++) c += (texture(Col, vUV + d * float(i)) + texture(Col, vUV - d * float(i))) * w[i];
  oC0 = c;
}

//@ps Max
// The largest of five source pixels along DIR.
in vec2 vUV;
layout(location = 0) out vec4 oC0;
void main() {
  vec2 d = DIR * PixSize;
  vec4 c = texture(Col, vUV);
  for (int i = 1; i <= 2; i++) c = max(c, max(texture(Col, vUV + d * float(i)), texture(Col, vUV - d * float(i))));
  oC0 = c;
}

//@ps ColTrans
// Colour transform: rows "Color[0]" to "Color[2]" times the colour, plus "Color[3]".
in vec2 vUV;
layout(location = 0) out vec4 oC0;
void main() {
  vec4 c = texture(Col, vUV);
  oC0 = vec4(dot(c.rgb, Color(0).rgb), dot(c.rgb, Color(1).rgb), dot(c.rgb, Color(2).rgb), c.a) + Color(3);
}

//@ps ColTransHSB
// Hue shift by "Color[0]".x, saturation times "Color[0]".y (kept without SATURATION),
// brightness times "Color[0]".z.
in vec2 vUV;
layout(location = 0) out vec4 oC0;
void main() {
  vec4 c = texture(Col, vUV);
  vec3 hsb = RgbToHsb(c.rgb);
  hsb.x = fract(hsb.x + Color(0).x);
#if SATURATION
  hsb.y = clamp(hsb.y * Color(0).y, 0.0, 1.0);
#endif
  hsb.z *= Color(0).z;
  oC0 = vec4(HsbToRgb(hsb), c.a);
}

//@ps LightDeferred
// One light's share at the pixel: the camera-space position from the linear depth ("Pos") and
// the view's rays, the camera-space normal from "Nrm" (stored as rgb x 0.5 + 0.5); LIGHT 0
// "Light_dir", 1 "Light_point", 2 "Light_sqr", 3 "Light_cone". S: times the screen-space
// shadow term (red of the source "Col"); I: the cone's image "Col1" across the cone, times
// "LightMapScale" plus "LightMapColAdd". M (per sample) reads as the plain variant: the device
// has no multisampling. W (the water's images, which the renderer binds as "Nrm" and "Pos")
// adds the light's highlight on the water in alpha.
in vec2 vUV;
layout(location = 0) out vec4 oC0;
void main() {
  float z = texture(Pos, vUV).x;
  vec3 p = vec3((vUV * Viewport_fovMulSize + Viewport_fovAddSize) * z, z);
  vec3 n = normalize(texture(Nrm, vUV).xyz * 2.0 - 1.0);
#if LIGHT == 0
  vec3 l = LitDir(n, Light_dir_dir, Light_dir_color);
#elif LIGHT == 1
  vec3 l = LitPoint(p, n, Light_point_pos, Light_point_power, Light_point_color);
#elif LIGHT == 2
  vec3 l = LitSqr(p, n, Light_sqr_pos, Light_sqr_power, Light_sqr_color);
#else
  vec2 uv;
  vec3 l = LitCone(p, n, Light_cone_x, Light_cone_y, Light_cone_z, Light_cone_pos, Light_cone_range,
                   Light_cone_color, uv);
  #if OPT_I
  l *= texture(Col1, uv * 0.5 + 0.5).rgb * LightMapScale + LightMapColAdd;
  #endif
#endif
#if OPT_S
  float shade = texture(Col, vUV).x;
#else
  float shade = 1.0;
#endif
#if OPT_W
  // The water's highlight into alpha: the light's strength at the surface (as if the surface
  // faced it) by the mirror term of the half vector; the water composite adds it.
  #if LIGHT == 0
  vec3 toLight = Light_dir_dir;
  vec3 full = Light_dir_color;
  #elif LIGHT == 1
  vec3 toLight = normalize(Light_point_pos - p);
  vec3 full = LitPoint(p, toLight, Light_point_pos, Light_point_power, Light_point_color);
  #elif LIGHT == 2
  vec3 toLight = normalize(Light_sqr_pos - p);
  vec3 full = LitSqr(p, toLight, Light_sqr_pos, Light_sqr_power, Light_sqr_color);
  #else
  vec3 toLight = normalize(Light_cone_pos - p);
  vec3 full = LitCone(p, toLight, Light_cone_x, Light_cone_y, Light_cone_z, Light_cone_pos, Light_cone_range,
                      Light_cone_color, uv);
  #endif
  float spec = pow(max(dot(n, normalize(toLight - normalize(p))), 0.0), 64.0) * (full.r + full.g + full.b) / 3.0;
  oC0 = vec4(l * shade, spec * shade);
#else
  oC0 = vec4(l * shade, 0.0);
#endif
}

// ---- shadows

//@vs ShadowVolume
// A caster's shadow volume: a vertex whose normal faces away from the light moves away from
// it by "ShdsRange" (a directional light's direction "ShdsVec", or away from the light at
// "ShdsVec" when POINT), so that the caster's outline stretches into a closed volume. SKIN:
// through the vertex's two bones.
layout(location = OE_ATTR_POSITION0) in vec3 aPos;
layout(location = OE_ATTR_NORMAL0) in vec4 aNrm;
layout(location = OE_ATTR_BLENDINDICES0) in vec4 aBone;
layout(location = OE_ATTR_BLENDWEIGHT0) in float aWeight;
#ifndef SKIN
#define SKIN 0
#endif
vec3 ToView(vec4 p, int i) { return vec3(dot(MatrixOC(i, 0), p), dot(MatrixOC(i, 1), p), dot(MatrixOC(i, 2), p)); }
void main() {
  vec3 nrm = aNrm.xyz * VtxNrmMulAdd.x + VtxNrmMulAdd.y;
#if SKIN
  int b0 = clamp(int(aBone.x + 0.5), 0, 59), b1 = clamp(int(aBone.y + 0.5), 0, 59);
  vec3 v = ToView(vec4(aPos, 1.0), b0) * aWeight + ToView(vec4(aPos, 1.0), b1) * (1.0 - aWeight);
  vec3 n = ToView(vec4(nrm, 0.0), b0) * aWeight + ToView(vec4(nrm, 0.0), b1) * (1.0 - aWeight);
#else
  vec3 v = ToView(vec4(aPos, 1.0), 0);
  vec3 n = ToView(vec4(nrm, 0.0), 0);
#endif
#if POINT
  vec3 away = normalize(v - ShdsVec);
#else
  vec3 away = normalize(ShdsVec);
#endif
  if (dot(n, away) > 0.0) v += away * ShdsRange.x;
  gl_Position = ViewToClip(v, MatrixProj(0), MatrixProj(1), MatrixProj(2), MatrixProj(3));
}

//@ps ShadowVolume
// Volumes count in the stencil only; where colour is written, they leave the term dark.
layout(location = 0) out vec4 oC0;
void main() { oC0 = vec4(0.0); }

//@ps ShdDir
// The directional light's shadow term at the pixel: its camera-space position from "Pos",
// the first split ("ShdStep") reaching its depth, that split's tile ("ShdMatrix6") of the
// atlas "ShdMap", faded out towards the shadow range; lit outside the tiles. C: times the
// cloud-shadow map "ShdMap1" (red) of the same tile.
in vec2 vUV;
layout(location = 0) out vec4 oC0;
void main() {
  float z = texture(Pos, vUV).x;
  vec3 p = vec3((vUV * Viewport_fovMulSize + Viewport_fovAddSize) * z, z);
  int i = 0;
  for (; i < SPLITS - 1; i++)
    if (p.z <= ShdStep(i)) break;
  // A pixel-sized shake by the jitter, alternating from pixel to pixel.
  vec2 shake = (mod(floor(gl_FragCoord.xy), 2.0) - 0.5) * ShdJitterD;
  vec4 q = vec4(p + vec3(shake, 0.0), 1.0);
  vec4 t = vec4(dot(ShdMatrix6(i, 0), q), dot(ShdMatrix6(i, 1), q), dot(ShdMatrix6(i, 2), q), dot(ShdMatrix6(i, 3), q));
  float lit = 1.0;
  if (p.z <= ShdStep(SPLITS - 1) && ShadowInTile(t.xy / t.w, ShadowSplitSlot(i))) {
    lit = ShadowTile(ShdMap, t, vec2(0.0));
#if OPT_C
    lit *= texture(ShdMap1, t.xy / t.w).x;
#endif
  }
  oC0 = vec4(ShadowFade(lit, p.z, ShdRangeMul, ShdRangeAdd));
}

//@ps ShdPnt
// A point light's shadow term: the pixel's place relative to the light ("ShdMatrix") picks
// the tile of the six views that sees it, whose matrix ("ShdMatrix6") leads into the atlas.
in vec2 vUV;
layout(location = 0) out vec4 oC0;
void main() {
  float z = texture(Pos, vUV).x;
  vec4 q = vec4((vUV * Viewport_fovMulSize + Viewport_fovAddSize) * z, z, 1.0);
  vec3 v = vec3(dot(ShdMatrix(0), q), dot(ShdMatrix(1), q), dot(ShdMatrix(2), q));
  int s = ShadowCubeSlot(v);
  vec4 t = vec4(dot(ShdMatrix6(s, 0), q), dot(ShdMatrix6(s, 1), q), dot(ShdMatrix6(s, 2), q), dot(ShdMatrix6(s, 3), q));
  oC0 = vec4(ShadowTile(ShdMap, t, ShdJitter.xy));
}

//@ps ShdCone
// A cone light's shadow term through its one view ("ShdMatrix4"); lit outside it.
in vec2 vUV;
layout(location = 0) out vec4 oC0;
void main() {
  float z = texture(Pos, vUV).x;
  vec4 q = vec4((vUV * Viewport_fovMulSize + Viewport_fovAddSize) * z, z, 1.0);
  vec4 t = vec4(dot(ShdMatrix4(0), q), dot(ShdMatrix4(1), q), dot(ShdMatrix4(2), q), dot(ShdMatrix4(3), q));
  oC0 = vec4(t.w > 0.0 && ShadowInTile(t.xy / t.w, 4) ? ShadowTile(ShdMap, t, ShdJitter.xy) : 1.0);
}

//@ps ShdBlur
// The shadow term ("Col", red; W also the water's in green) softened: the mean of a cross of
// taps one pixel apart (H: two).
in vec2 vUV;
layout(location = 0) out vec4 oC0;
void main() {
  vec2 px = 1.0 / vec2(textureSize(Col, 0));
#if OPT_H
  const int R = 2;
#else
  const int R = 1;
#endif
  vec2 sum = vec2(0.0);
  float n = 0.0;
  for (int y = -R; y <= R; y++)
    for (int x = -R; x <= R; x++) {
      sum += texture(Col, vUV + vec2(float(x), float(y)) * px).xy;
      n += 1.0;
    }
  sum /= n;
#if OPT_W
  oC0 = vec4(sum.x, sum.y, sum.x, sum.y);
#else
  oC0 = vec4(sum.x);
#endif
}

// ---- the frame renderer's screen-space steps

//@vs QuadFar
// The full-screen quad at the far plane: it passes the depth test only where nothing was drawn.
layout(location = OE_ATTR_POSITION0) in vec2 aPos;
layout(location = OE_ATTR_TEXCOORD0) in vec2 aUV;
out vec2 vUV;
void main() {
  gl_Position = vec4(aPos, 1.0, 1.0);
  vUV = aUV;
}

//@ps LinearizeDepth
// The depth image's window depth as the distance along the view axis ("Viewport" range:
// near, far). PERSPECTIVE: the projection's z / w, else z / far.
in vec2 vUV;
layout(location = 0) out vec4 oC0;
void main() {
  float z = texture(Col, vUV).r, n = Viewport_range.x, f = Viewport_range.y;
#if PERSPECTIVE
  float d = n * f / (f - z * (f - n));
#else
  float d = z * f;
#endif
  oC0 = vec4(d);
}

//@ps RebuildDepth
// The depth buffer written again from the linear depth image.
in vec2 vUV;
layout(location = 0) out vec4 oC0;
void main() {
  float d = texture(Col, vUV).r, n = Viewport_range.x, f = Viewport_range.y;
#if PERSPECTIVE
  float z = (f - n * f / max(d, n)) / (f - n);
#else
  float z = d / f;
#endif
  gl_FragDepth = clamp(z, 0.0, 1.0);
  oC0 = vec4(0.0);
}

//@ps DownSampleDepth
// The depth of the source image into the bound depth buffer.
in vec2 vUV;
layout(location = 0) out vec4 oC0;
void main() {
  gl_FragDepth = texture(Col, vUV).r;
  oC0 = vec4(0.0);
}

//@ps EdgeMask
// Passes (for the stencil to mark) only pixels whose normal differs from a neighbour's: the
// pixels where the samples of a multisampled image would differ.
in vec2 vUV;
layout(location = 0) out vec4 oC0;
void main() {
  vec3 n = texture(Col, vUV).rgb;
  vec3 d = abs(texture(Col, vUV + vec2(PixSize.x, 0.0)).rgb - n) + abs(texture(Col, vUV - vec2(PixSize.x, 0.0)).rgb - n) +
           abs(texture(Col, vUV + vec2(0.0, PixSize.y)).rgb - n) + abs(texture(Col, vUV - vec2(0.0, PixSize.y)).rgb - n);
  if (max(d.r, max(d.g, d.b)) < 0.02) discard;
  oC0 = vec4(1.0);
}

//@ps ClearSkyVel
// The velocity of the background: a direction at infinity moves on the screen only by the
// camera's turning ("MatrixAngVelCam"), stored like the geometry's around 0.5.
in vec2 vUV;
layout(location = 0) out vec4 oC0;
void main() {
  vec3 dir = vec3(vUV * Viewport_fovMulSize + Viewport_fovAddSize, 1.0);
  vec3 move = -cross(MatrixAngVelCam, dir);
  vec2 screen = (move.xy - dir.xy * move.z) / vec2(Viewport_fovMul.x, -Viewport_fovMul.y) * 2.0;
  oC0 = vec4(clamp(0.5 + screen * MotionScale_2, 0.0, 1.0), 0.5, 0.0);
}

//@ps ColLight
// The deferred combine: the colour image times the light buffer ("Lum"); the colour's alpha
// (its glow) stays. Every variant draws the same.
in vec2 vUV;
layout(location = 0) out vec4 oC0;
void main() {
  vec4 c = texture(Col, vUV);
  oC0 = vec4(c.rgb * texture(Lum, vUV).rgb, c.a);
}

//@ps CelShade
// The light buffer remapped channel by channel through the cel-shade image ("Det1", its
// top row read from left for no light to right for full light).
in vec2 vUV;
layout(location = 0) out vec4 oC0;
void main() {
  vec4 l = clamp(texture(Col, vUV), 0.0, 1.0);
  oC0 = vec4(texture(Det1, vec2(l.r, 0.0)).r, texture(Det1, vec2(l.g, 0.0)).g, texture(Det1, vec2(l.b, 0.0)).b, l.a);
}

//@ps EdgeDetect
// 0 on silhouettes, 1 elsewhere, from the linear depth image: the inverse depth of a plane
// changes linearly over the screen, so its second difference to the four neighbours is near
// 0 inside surfaces and large where a surface ends before another far behind it.
in vec2 vUV;
layout(location = 0) out vec4 oC0;
void main() {
  vec2 dx = vec2(PixSize.x, 0.0), dy = vec2(0.0, PixSize.y);
  float d = max(texture(Col, vUV).r, 1e-4);
  float l = 1.0 / max(texture(Col, vUV - dx).r, 1e-4), r = 1.0 / max(texture(Col, vUV + dx).r, 1e-4);
  float u = 1.0 / max(texture(Col, vUV - dy).r, 1e-4), b = 1.0 / max(texture(Col, vUV + dy).r, 1e-4);
  float e = (abs(l + r - 2.0 / d) + abs(u + b - 2.0 / d)) * d;
  oC0 = vec4(vec3(1.0 - smoothstep(0.15, 0.3, e)), 1.0);
}

//@ps EdgeDetectA
// The edge mask of EdgeDetect softened over the pixel and its four neighbours.
in vec2 vUV;
layout(location = 0) out vec4 oC0;
void main() {
  vec2 dx = vec2(PixSize.x, 0.0), dy = vec2(0.0, PixSize.y);
  float m = texture(Col, vUV).r * 0.4 + (texture(Col, vUV - dx).r + texture(Col, vUV + dx).r +
            texture(Col, vUV - dy).r + texture(Col, vUV + dy).r) * 0.15;
  oC0 = vec4(vec3(m), 1.0);
}

//@ps Outline
// Outlines around what the palette image ("Col1") covers: the colour of the covered
// neighbours over the pixels just outside them (SS: two pixels wide for the supersampled
// frame).
in vec2 vUV;
layout(location = 0) out vec4 oC0;
void main() {
#if SS
  vec2 s = PixSize * 2.0;
#else
  vec2 s = PixSize;
#endif
  vec4 c = texture(Col1, vUV);
  vec4 n = max(max(texture(Col1, vUV + vec2(s.x, 0.0)), texture(Col1, vUV - vec2(s.x, 0.0))),
               max(texture(Col1, vUV + vec2(0.0, s.y)), texture(Col1, vUV - vec2(0.0, s.y))));
  float edge = clamp(n.a - c.a, 0.0, 1.0);
  oC0 = vec4(n.rgb, edge);
}

//@ps PaletteDraw
// The palette composite: the palette image ("Col") holds per pixel the weights of the four
// palette colours, which the palette ("Col1") keeps in its column width * 3 / 4, rows 0 to 3.
// The colour is their weighted average; its alpha fades with the weights' sum below 1.
in vec2 vUV;
layout(location = 0) out vec4 oC0;
void main() {
  vec4 w = texture(Col, vUV);
  ivec2 size = textureSize(Col1, 0);
  int x = size.x * 3 / 4;
  float s = w.r + w.g + w.b + w.a;
  if (s <= 0.0) discard;
  vec4 c = (texelFetch(Col1, ivec2(x, 0), 0) * w.r + texelFetch(Col1, ivec2(x, 1), 0) * w.g +
            texelFetch(Col1, ivec2(x, 2), 0) * w.b + texelFetch(Col1, ivec2(x, 3), 0) * w.a) / s;
  oC0 = vec4(c.rgb, c.a * min(s, 1.0));
}

// ---- sky, sun rays and fog

//@vs Sky
// The sky dome around the camera: "MatrixOC" scales the unit ball to the dome's radius.
layout(location = OE_ATTR_POSITION0) in vec3 aPos;
out vec3 vDir;
out vec4 vClip;
void main() {
  vec4 q = vec4(aPos, 1.0);
  vec3 v = vec3(dot(MatrixOC(0, 0), q), dot(MatrixOC(0, 1), q), dot(MatrixOC(0, 2), q));
  gl_Position = ViewToClip(v, MatrixProj(0), MatrixProj(1), MatrixProj(2), MatrixProj(3));
  vDir = aPos;
  vClip = gl_Position;
}

//@ps Sky
// BOXES: one or two skybox images ("Rfl", "Cub", blended by "SkyBoxBlend"); else the gradient
// from the horizon colour to the zenith colour by "SkyHorExp", V with the sun's highlight
// around "SkySunPos", S with the stars image ("Rfl") where the colours are see-through. C: the
// first cloud layer over it. Without FLAT the dome lies inside the view range and covers the
// scene by its distance (linear depth "Pos", "SkyFracMad"; D: bent by "SkyDnsExp").
#ifndef BOXES
#define BOXES 0
#endif
#ifndef FLAT
#define FLAT 0
#endif
#ifndef OPT_V
#define OPT_V 0
#endif
#ifndef OPT_S
#define OPT_S 0
#endif
#ifndef OPT_C
#define OPT_C 0
#endif
#ifndef OPT_D
#define OPT_D 0
#endif
in vec3 vDir;
in vec4 vClip;
layout(location = 0) out vec4 oC0;
void main() {
  vec3 dir = normalize(vDir);
#if BOXES
  vec4 c = texture(Rfl, dir);
  #if BOXES >= 2
  c = mix(c, texture(Cub, dir), SkyBoxBlend);
  #endif
#else
  float t = pow(1.0 - clamp(dir.y, 0.0, 1.0), SkyHorExp);
  vec4 c = mix(SkySkyCol, SkyHorCol, t);
  #if OPT_V
  float sun = max(dot(dir, normalize(SkySunPos)), 0.0);
  c.rgb += vec3(SkySunHighlight.x * pow(sun, 8.0) + SkySunHighlight.y * pow(sun, 64.0));
  #endif
  #if OPT_S
  vec3 s = vec3(dot(SkyStarOrn(0).xyz, dir), dot(SkyStarOrn(1).xyz, dir), dot(SkyStarOrn(2).xyz, dir));
  c.rgb = mix(texture(Rfl, s).rgb, c.rgb, c.a);
  #endif
#endif
#if OPT_C
  if (dir.y > 0.0) {
    vec2 p = dir.xz / (dir.y * LCScaleY + 0.05);
    vec4 l = texture(Col, p * CL_scale(0) + CL_position(0)) * CL_color(0);
    c.rgb = mix(c.rgb, l.rgb, l.a * smoothstep(0.0, 0.2, dir.y));
  }
#endif
#if FLAT
  oC0 = vec4(c.rgb, 1.0);
#else
  // The depth of this pixel of the target (the view may be a part of it).
  vec2 uv = gl_FragCoord.xy / vec2(textureSize(Pos, 0));
  float a = clamp(texture(Pos, uv).x * SkyFracMad.x + SkyFracMad.y, 0.0, 1.0);
  #if OPT_D
  a = pow(a, SkyDnsExp);
  #endif
  oC0 = vec4(c.rgb, a);
#endif
}

//@ps SunRaysPre
// The rays mask: 1 where the linear depth ("Col") reaches the far distance (open sky).
in vec2 vUV;
layout(location = 0) out vec4 oC0;
void main() { oC0 = vec4(texture(Col, vUV).x >= Viewport_range.y * 0.99 ? 1.0 : 0.0); }

//@ps SunRays
// Light rays: the open sky ("Col": the linear depth, MASK: the rays mask in red) gathered
// along the way to the sun's place on the screen ("Sun"), stronger near the sun, in the rays'
// colour.
#ifndef MASK
#define MASK 0
#endif
in vec2 vUV;
layout(location = 0) out vec4 oC0;
float Open(vec2 uv) {
#if MASK
  return texture(Col, uv).r;
#else
  return texture(Col, uv).x >= Viewport_range.y * 0.99 ? 1.0 : 0.0;
#endif
}
void main() {
  const int N = 32;
  vec2 d = (Sun_pos - vUV) / float(N);
  vec2 uv = vUV;
  float sum = 0.0, w = 1.0;
  for (int i = 0; i < N; i++) {
    sum += Open(uv) * w * exp(-4.0 * length(uv - Sun_pos));
    w *= 0.97;
    uv += d;
  }
  oC0 = vec4(Sun_color * (sum * 4.0 / float(N)), 0.0);
}

//@ps SunRaysSoft
// The half-resolution rays softened over the pixel and its neighbours.
in vec2 vUV;
layout(location = 0) out vec4 oC0;
void main() {
  vec2 s = PixSize;
  vec4 c = texture(Col, vUV) * 0.4 + (texture(Col, vUV + vec2(s.x, 0.0)) + texture(Col, vUV - vec2(s.x, 0.0)) +
                                      texture(Col, vUV + vec2(0.0, s.y)) + texture(Col, vUV - vec2(0.0, s.y))) * 0.15;
  oC0 = vec4(c.rgb, 0.0);
}

//@ps Fog
// Distance fog from the linear depth ("Col"): 1 - (1 - density) ^ distance of the fog colour
// ("FogColor_Density").
in vec2 vUV;
layout(location = 0) out vec4 oC0;
void main() {
  float d = texture(Col, vUV).x;
  oC0 = vec4(FogColor_Density.rgb, 1.0 - pow(1.0 - FogColor_Density.w, d));
}

// ---- the post effects

//@ps BloomDS
// The bright part of the picture, down-sampled: the colour over the cut ("BloomScale" times
// the colour less "BloomCut"), with G also the glow the geometry stored in alpha; H reads the
// four pixels of a half-resolution target's pixel, else sixteen of a quarter's. C keeps the
// reads inside the view.
in vec2 vUV;
layout(location = 0) out vec4 oC0;
vec3 BloomTap(vec2 uv) {
#if OPT_C
  uv = clamp(uv, Viewport_min, Viewport_max);
#endif
  vec4 c = texture(Col, uv);
  vec3 b = max(c.rgb * BloomScale - BloomCut, 0.0);
#if OPT_G
  b += c.rgb * c.a;
#endif
  return b;
}
void main() {
#if OPT_H
  vec2 d = PixSize * 0.5;
#else
  vec2 d = PixSize;
#endif
  vec3 c = BloomTap(vUV + vec2(-d.x, -d.y)) + BloomTap(vUV + vec2(d.x, -d.y)) + BloomTap(vUV + vec2(-d.x, d.y)) +
           BloomTap(vUV + vec2(d.x, d.y));
  oC0 = vec4(c * 0.25, 1.0);
}

//@ps Bloom
// The picture times "BloomOriginal" plus the blurred bright part ("Col1"), then the contrast
// ("BloomContrast": factor, offset); DITHER adds the ordered dither.
in vec2 vUV;
layout(location = 0) out vec4 oC0;
void main() {
  vec4 c = texture(Col, vUV);
  vec3 r = (c.rgb * BloomOriginal + texture(Col1, vUV).rgb) * BloomContrast.x + BloomContrast.y;
#if defined(DITHER)
  r += DitherOffset(gl_FragCoord.xy);
#endif
  oC0 = vec4(r, c.a);
}

//@ps Combine
// The picture with the alpha of what the scene covers: drawn where the linear depth ("Pos")
// lies before the view range; SS takes that alpha from "Col1" (the supersampled mask); MS
// (the multisampled picture) from the multisampled path's linear depth ("PosMS") as the share
// of the pixel's footprint that the scene covers, the pixel and its four neighbours weighted
// 4 : 1 : 1 : 1 : 1, so that silhouettes over what lies behind blend as the resolved picture
// does.
in vec2 vUV;
layout(location = 0) out vec4 oC0;
void main() {
  vec4 c = texture(Col, vUV);
  float far = Viewport_range.y * 0.999;
#if defined(SS)
  float a = texture(Col1, vUV).x;
#elif defined(MS)
  float a = (texture(PosMS, vUV).x < far ? 4.0 : 0.0);
  a += texture(PosMS, vUV + vec2(PixSize.x, 0.0)).x < far ? 1.0 : 0.0;
  a += texture(PosMS, vUV - vec2(PixSize.x, 0.0)).x < far ? 1.0 : 0.0;
  a += texture(PosMS, vUV + vec2(0.0, PixSize.y)).x < far ? 1.0 : 0.0;
  a += texture(PosMS, vUV - vec2(0.0, PixSize.y)).x < far ? 1.0 : 0.0;
  a /= 8.0;
#else
  float a = texture(Pos, vUV).x < far ? 1.0 : 0.0;
#endif
  oC0 = vec4(c.rgb, a);
}

//@ps CombineSSAlpha
// The coverage mask of the supersampled picture from its linear depth.
in vec2 vUV;
layout(location = 0) out vec4 oC0;
void main() {
  vec2 h = PixSize * 0.25;
  float far = Viewport_range.y * 0.999, a = 0.0;
  a += texture(Col, vUV + vec2(-h.x, -h.y)).x < far ? 0.25 : 0.0;
  a += texture(Col, vUV + vec2(h.x, -h.y)).x < far ? 0.25 : 0.0;
  a += texture(Col, vUV + vec2(-h.x, h.y)).x < far ? 0.25 : 0.0;
  a += texture(Col, vUV + vec2(h.x, h.y)).x < far ? 0.25 : 0.0;
  oC0 = vec4(a);
}

//@ps EdgeSoften
// Softens the pixels on a contrast edge: the average of the neighbours (TAPS rings) weighted
// by how much the pixel's brightness differs from them, times "Step".
in vec2 vUV;
layout(location = 0) out vec4 oC0;
void main() {
  vec4 c = texture(Col, vUV);
  float l = dot(c.rgb, vec3(0.299, 0.587, 0.114));
  vec3 sum = vec3(0.0);
  float n = 0.0, contrast = 0.0;
  for (int y = -TAPS; y <= TAPS; y++)
    for (int x = -TAPS; x <= TAPS; x++) {
      if (x == 0 && y == 0) continue;
      vec3 s = texture(Col, vUV + vec2(x, y) * PixSize).rgb;
      contrast = max(contrast, abs(dot(s, vec3(0.299, 0.587, 0.114)) - l));
      sum += s;
      n += 1.0;
    }
  float k = clamp(contrast * 4.0, 0.0, 1.0) * clamp(Step, 0.0, 1.0);
  oC0 = vec4(mix(c.rgb, sum / n, k * 0.5), c.a);
}

//@ps EdgeSoftenDetect
// The edge mask: the largest brightness step to a neighbour.
in vec2 vUV;
layout(location = 0) out vec4 oC0;
void main() {
  const vec3 w = vec3(0.299, 0.587, 0.114);
  float l = dot(texture(Col, vUV).rgb, w);
  float e = max(max(abs(dot(texture(Col, vUV + vec2(PixSize.x, 0.0)).rgb, w) - l),
                    abs(dot(texture(Col, vUV - vec2(PixSize.x, 0.0)).rgb, w) - l)),
                max(abs(dot(texture(Col, vUV + vec2(0.0, PixSize.y)).rgb, w) - l),
                    abs(dot(texture(Col, vUV - vec2(0.0, PixSize.y)).rgb, w) - l)));
  oC0 = vec4(clamp(e * 4.0, 0.0, 1.0));
}

//@ps EdgeSoftenDist
// How near each pixel is to an edge: the mask spread over two pixels.
in vec2 vUV;
layout(location = 0) out vec4 oC0;
void main() {
  float e = 0.0;
  for (int y = -2; y <= 2; y++)
    for (int x = -2; x <= 2; x++)
      e = max(e, texture(Col, vUV + vec2(x, y) * PixSize).x * (1.0 - 0.2 * length(vec2(x, y))));
  oC0 = vec4(e);
}

//@ps EdgeSoftenApply
// The picture blended towards its neighbours' average by the nearness to an edge ("Col2").
in vec2 vUV;
layout(location = 0) out vec4 oC0;
void main() {
  vec4 c = texture(Col, vUV);
  vec3 a = (texture(Col, vUV + vec2(PixSize.x, 0.0)).rgb + texture(Col, vUV - vec2(PixSize.x, 0.0)).rgb +
            texture(Col, vUV + vec2(0.0, PixSize.y)).rgb + texture(Col, vUV - vec2(0.0, PixSize.y)).rgb) * 0.25;
  oC0 = vec4(mix(c.rgb, a, texture(Col2, vUV).x * 0.5), c.a);
}

//@ps Dither
// The high-precision picture into an 8-bit target with the ordered dither.
in vec2 vUV;
layout(location = 0) out vec4 oC0;
void main() {
  vec4 c = texture(Col, vUV);
  oC0 = vec4(c.rgb + DitherOffset(gl_FragCoord.xy), c.a);
}

// A laser beam across the screen: the segment from "Color[2]".xy to "Color[2]".zw (target
// texture coordinates) with the half-width "Step" (in the same units). Across the beam a
// white-hot core of colour "Color[0]" fades into the glow of colour "Color[1]"; the beam's
// alpha falls to 0 at its edge and its ends are rounded. With NRM (LaserN) the beam is a
// cylinder facing the camera: its normal in camera space (0..1 per channel) goes to the
// second target with the same alpha, for the normal buffer of the deferred type.
//@ps Laser
#ifndef NRM
#define NRM 0
#endif
in vec2 vUV;
layout(location = 0) out vec4 oC0;
#if NRM
layout(location = 1) out vec4 oC1;
#endif
void main() {
  vec4 seg = Color(2);
  vec2 a = seg.xy, d = seg.zw - seg.xy;
  float len2 = max(dot(d, d), 1e-12);
  float t = clamp(dot(vUV - a, d) / len2, 0.0, 1.0);
  vec2 off = vUV - (a + d * t);
  float across = length(off) / max(Step, 1e-6);  // 0 on the axis, 1 at the edge
  if (across >= 1.0) discard;
  float core = exp(-across * across * 16.0), glow = 1.0 - across * across;
  vec4 c = mix(Color(1), Color(0), core);
  c.a *= glow;
  oC0 = c;
#if NRM
  // The side of the axis the pixel lies on, turned into the cylinder's normal.
  vec2 side = dot(off, off) > 0.0 ? normalize(off) : vec2(0.0);
  vec3 n = vec3(side.x * across, -side.y * across, -sqrt(max(1.0 - across * across, 0.0)));
  oC1 = vec4(n * 0.5 + 0.5, c.a);
#endif
}

// A screen ripple from the centre "Color[2]".xy (target texture coordinates): a ring of radius
// "Step" x "Color[2]".z (the ripple's age 0..1 times its reach) and width "Color[2]".w pushes
// the image ("Col") outwards and back; it weakens as it grows. With FADE (RippleF) the ripple
// also fades out with its age (alpha 1 - "Step"), to be blended over the scene.
//@ps Ripple
#ifndef FADE
#define FADE 0
#endif
in vec2 vUV;
layout(location = 0) out vec4 oC0;
void main() {
  vec4 r = Color(2);
  vec2 d = vUV - r.xy;
  float dist = length(d);
  float ring = (dist - Step * r.z) / max(r.w, 1e-6);  // -1..1 inside the ring
  float wave = abs(ring) < 1.0 ? sin(ring * 3.14159265) * (1.0 - ring * ring) : 0.0;
  float strength = r.w * 0.5 * (1.0 - clamp(Step, 0.0, 1.0));
  vec2 dir = dist > 0.0 ? d / dist : vec2(0.0);
  vec4 c = texture(Col, vUV - dir * wave * strength);
#if FADE
  c.a *= 1.0 - clamp(Step, 0.0, 1.0);
#endif
  oC0 = c;
}

// Titles: the image ("Col", its alpha the letters) tinted by "Color[0]" over the rectangle
// drawn, fading in at the bottom and out at the top of the target over a band of "Step" (a
// fraction of its height), as titles scroll through the screen.
//@ps Titles
in vec2 vUV;
layout(location = 0) out vec4 oC0;
void main() {
  vec4 c = texture(Col, vUV) * Color(0);
  float band = max(Step, 1e-6);
  c.a *= clamp(vUV.y / band, 0.0, 1.0) * clamp((1.0 - vUV.y) / band, 0.0, 1.0);
  oC0 = c;
}

// A decal projected onto the scene: the camera-space position of the pixel from the linear
// depth ("Pos") goes into the decal's volume through "OverlayMatrix" (three rows: camera space
// to the cube -1..1); outside the cube nothing is drawn. The volume's x and y span the colour
// texture ("Col", times the material's colour), its z fades the decal towards the volume's
// front and back. NRM (DecalN): the surface normal, bent by the normal texture ("Nrm") along
// the decal's axes, goes to the second target in camera space (0..1 per channel). PARAMS
// (DecalP): "DecalParams" x scales the opacity, y sets the fade's sharpness along z (4
// without it), and z cuts the decal off surfaces that do not face back along the volume's z
// axis (the cosine below which nothing is drawn, faded over 0.1).
//@ps Decal
#ifndef NRM
#define NRM 0
#endif
#ifndef PARAMS
#define PARAMS 0
#endif
in vec2 vUV;
layout(location = 0) out vec4 oC0;
#if NRM
layout(location = 1) out vec4 oC1;
#endif
void main() {
  float z = texture(Pos, vUV).x;
  vec4 p = vec4((vUV * Viewport_fovMulSize + Viewport_fovAddSize) * z, z, 1.0);
  vec3 v = vec3(dot(OverlayMatrix(0), p), dot(OverlayMatrix(1), p), dot(OverlayMatrix(2), p));
  if (any(greaterThan(abs(v), vec3(1.0)))) discard;
  vec2 uv = v.xy * vec2(0.5, -0.5) + 0.5;
  vec4 c = Material_color * texture(Col, uv);
#if PARAMS
  c.a *= DecalParams.x * clamp((1.0 - abs(v.z)) * DecalParams.y, 0.0, 1.0);
#else
  c.a *= clamp((1.0 - abs(v.z)) * 4.0, 0.0, 1.0);
#endif
  vec3 dx = dFdx(p.xyz), dy = dFdy(p.xyz);
  vec3 n = normalize(cross(dx, dy));
  if (dot(n, p.xyz) > 0.0) n = -n;
#if PARAMS
  // The projection runs along the volume's z axis (in camera space the gradient of its z):
  // surfaces facing back along it take the decal.
  vec3 axis = normalize(OverlayMatrix(2).xyz);
  c.a *= clamp((dot(n, -axis) - DecalParams.z) * 10.0, 0.0, 1.0);
#endif
  oC0 = c;
#if NRM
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
