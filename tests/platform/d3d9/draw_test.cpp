// Draws through declarations, constants and GLSL pairs, with Direct3D's orientation,
// depth, culling and the render states the engine sets.
#include <chrono>
#include <cstring>

#include "gpu_fixture.h"
#include "tests/support/cpu_time.h"

namespace {

// Checks a Direct3D 9 device by drawing simple shapes and comparing pixels, depth and stencil
// values, return codes and call counters with worked-out expectations. SetUp binds a fresh colour
// target and depth surface, clears them and installs a plain colour pipeline; a test then changes
// states, draws, and reads the target back as a vector of packed colours. States persist on the
// device between draws, so within a test the order of state changes matters, and several tests
// switch a state off again before the next step. Depth and stencil are read from the bound depth
// surface as 32-bit words.
class Draw : public Gpu {
 protected:
  IDirect3DSurface9* rt = nullptr;
  // The base SetUp has to run first, because the lines after it already use dev. Clearing depth to
  // 1 and stencil to 0 gives the depth tests the farthest value to compare with and the stencil
  // test an unmarked surface.
  void SetUp() override {
    Gpu::SetUp();
    rt = renderTarget();
    dev->SetRenderTarget(0, rt);
    dev->SetDepthStencilSurface(depthSurface());
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, kBlack, 1, 0);
    colorPipeline();
  }
  // Rows are stored top to bottom with W pixels each, so this fits only read-backs of targets that
  // are W wide. Nothing checks x and y against the size.
  uint32_t at(const std::vector<uint32_t>& px, UINT x, UINT y) { return px[y * W + x]; }
};

TEST_F(Draw, TriangleLandsTopLeftThroughBuffersDeclarationAndConstants) {
  // A triangle over the top-left corner in clip space, moved by a vertex constant.
  IDirect3DVertexBuffer9* vb = nullptr;
  ASSERT_EQ(dev->CreateVertexBuffer(3 * sizeof(Vtx), 0, 0, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
  keep(vb);
  Vtx* v = nullptr;
  ASSERT_EQ(vb->Lock(0, 0, (void**)&v, 0), D3D_OK);
  // Before the constant is added the triangle spans x -1.5 to -0.5, partly off the left edge. With
  // the 0.5 offset it spans -1 to 0, the left half, and y runs from 1 down to 0, the upper half.
  v[0] = {-1.5f, 1, 0.5f, kRed}, v[1] = {-0.5f, 1, 0.5f, kRed}, v[2] = {-1.5f, 0, 0.5f, kRed};
  vb->Unlock();
  IDirect3DIndexBuffer9* ib = nullptr;
  // Six bytes hold exactly three 16-bit indexes, one triangle; the failing draw at the end of the
  // test depends on this size.
  ASSERT_EQ(dev->CreateIndexBuffer(6, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr), D3D_OK);
  keep(ib);
  uint16_t* idx = nullptr;
  ASSERT_EQ(ib->Lock(0, 0, (void**)&idx, 0), D3D_OK);
  idx[0] = 0, idx[1] = 1, idx[2] = 2;
  ib->Unlock();
  float offset[4] = {0.5f, 0, 0, 0};
  dev->SetVertexShaderConstantF(0, offset, 1);
  dev->SetStreamSource(0, vb, 0, sizeof(Vtx));
  dev->SetIndices(ib);
  ASSERT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1), D3D_OK);
  std::vector<uint32_t> px = pixels(rt);
  // These three pixels lie near the right-angled corner and close to both ends of the slanted
  // edge. A target read upside down, or a draw that ignored the offset, would miss some of them.
  EXPECT_EQ(at(px, 0, 0), kRed);
  EXPECT_EQ(at(px, 12, 2), kRed);
  EXPECT_EQ(at(px, 2, 12), kRed);
  EXPECT_EQ(at(px, 20, 2), kBlack);
  EXPECT_EQ(at(px, 2, 20), kBlack);
  EXPECT_EQ(at(px, 31, 31), kBlack);
  // Read locks of the buffers give back what was written.
  ASSERT_EQ(vb->Lock(0, 0, (void**)&v, D3DLOCK_READONLY), D3D_OK);
  // The value is the one written, not the shifted 0, since the offset is applied in the vertex
  // shader and leaves the buffer alone.
  EXPECT_EQ(v[1].x, -0.5f);
  vb->Unlock();
  EXPECT_EQ(vb->Lock(0, 100, (void**)&v, 0), D3DERR_INVALIDCALL) << "beyond the buffer";
  // Two triangles need six indexes, but the buffer holds three, so the call has to be refused
  // rather than read past the end.
  EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 2), D3DERR_INVALIDCALL)
      << "more indexes than the buffer holds";
}

TEST_F(Draw, DepthTestUsesDirect3DDepthRange) {
  // The three quads are drawn at 0.2, 0.6 and 0.1. Against the stored 0.2, the left half at 0.6
  // fails LESSEQUAL and the right half at 0.1 passes, so the final depths are 0.2 on the left and
  // 0.1 on the right.
  dev->SetRenderState(D3DRS_ZENABLE, TRUE);
  dev->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
  ASSERT_EQ(drawQuad(-1, 1, 1, -1, 0.2f, kRed), D3D_OK);
  ASSERT_EQ(drawQuad(-1, 1, 0, -1, 0.6f, kGreen), D3D_OK);  // behind: hidden
  ASSERT_EQ(drawQuad(0, 1, 1, -1, 0.1f, kBlue), D3D_OK);    // in front: shown
  std::vector<uint32_t> px = pixels(rt);
  EXPECT_EQ(at(px, 4, 4), kRed);
  EXPECT_EQ(at(px, 28, 4), kBlue);
  IDirect3DSurface9* ds = nullptr;
  dev->GetDepthStencilSurface(&ds);
  std::vector<uint32_t> d = raw<uint32_t>(ds, W * H);
  // GetDepthStencilSurface hands out a reference of its own, which is given back once the data has
  // been copied out.
  ds->Release();
  // Depth sits in the upper 24 bits and stencil in the lower 8, so shifting by 8 and dividing by
  // 2^24 - 1 restores the 0..1 value.
  EXPECT_NEAR((d[4 * W + 4] >> 8) / 16777215.0, 0.2, 1e-5);
  EXPECT_NEAR((d[4 * W + 28] >> 8) / 16777215.0, 0.1, 1e-5);
  // z outside 0..1 is clipped away.
  ASSERT_EQ(drawQuad(-1, 1, 1, -1, -0.1f, kGreen), D3D_OK);
  EXPECT_EQ(pixels(rt)[0], kRed);
}

TEST_F(Draw, CullingFollowsDirect3DWinding) {
  // The two triangles split the target along the diagonal from bottom left to top right. They do
  // not cover each other, so one pixel on either side tells which of them was drawn.
  Vtx cw[3] = {{-1, 1, 0.5f, kRed}, {1, 1, 0.5f, kRed}, {-1, -1, 0.5f, kRed}};   // clockwise on screen
  Vtx ccw[3] = {{1, -1, 0.5f, kGreen}, {1, 1, 0.5f, kGreen}, {-1, -1, 0.5f, kGreen}};  // counter-clockwise
  struct Case {
    DWORD cull;
    uint32_t topLeft, bottomRight;
  };
  // The cull mode names the winding that is removed: D3DCULL_CCW keeps the clockwise red triangle,
  // D3DCULL_CW keeps the green one, and D3DCULL_NONE keeps both.
  const Case cases[] = {{D3DCULL_CCW, kRed, kBlack}, {D3DCULL_CW, kBlack, kGreen}, {D3DCULL_NONE, kRed, kGreen}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cull);
    // Without a clear in each round, a triangle drawn in an earlier case would still show where
    // the current case expects black.
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1, 0);
    dev->SetRenderState(D3DRS_CULLMODE, c.cull);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, cw, sizeof(Vtx));
    dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, ccw, sizeof(Vtx));
    std::vector<uint32_t> px = pixels(rt);
    EXPECT_EQ(at(px, 2, 2), c.topLeft);
    EXPECT_EQ(at(px, 29, 29), c.bottomRight);
  }
}

TEST_F(Draw, BlendModes) {
  // The three alpha fields take effect only when sep is TRUE; the other cases leave them 0 and the
  // loop does not send them.
  struct Case {
    DWORD src, dst, op, sep, srcA, dstA, opA;
    D3DCOLOR dest, source;
    uint32_t want;
  };
  // In the first case red is 0xFF * 0x80/0xFF = 0x80 and blue is 0xFF * 0x7F/0xFF = 0x7F. In the
  // third, colour is 0xFF * 0x40/0xFF = 0x40, while MAX picks alpha 0xC0 over 0x40. In the last,
  // 0xFF - 0x10 gives 0xEF, and alpha is 0 because the destination alpha is full.
  const Case cases[] = {
      // alpha blend: 0x80 of red over blue
      {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, FALSE, 0, 0, 0, 0xFF0000FF, 0x80FF0000, 0xC080007F},
      // additive
      {D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_ADD, FALSE, 0, 0, 0, 0x40102030, 0x10203040, 0x50305070},
      // alpha taken as the maximum, colour blended
      {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, TRUE, D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_MAX,
       0xC0000000, 0x40FFFFFF, 0xC0404040},
      // invert the destination
      {D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO, D3DBLENDOP_ADD, FALSE, 0, 0, 0, 0xFF102030, 0xFFFFFFFF, 0x00EFDFCF},
  };
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  for (const Case& c : cases) {
    // The clear lays down the destination colour that the quad is then blended with.
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, c.dest, 1, 0);
    dev->SetRenderState(D3DRS_SRCBLEND, c.src);
    dev->SetRenderState(D3DRS_DESTBLEND, c.dst);
    dev->SetRenderState(D3DRS_BLENDOP, c.op);
    // Set in every round, also when FALSE, because the state would otherwise carry over from the
    // case with separate alpha to the one after it.
    dev->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, c.sep);
    if (c.sep) {
      dev->SetRenderState(D3DRS_SRCBLENDALPHA, c.srcA);
      dev->SetRenderState(D3DRS_DESTBLENDALPHA, c.dstA);
      dev->SetRenderState(D3DRS_BLENDOPALPHA, c.opA);
    }
    drawQuad(-1, 1, 1, -1, 0.5f, c.source);
    uint32_t got = pixels(rt)[0];
    // Channels are compared one byte at a time with a tolerance of 1, since rounding may differ.
    // The first case's alpha comes to about 191.25, which can be stored as 0xBF where 0xC0 is
    // wanted.
    for (int sh = 0; sh < 32; sh += 8)
      EXPECT_NEAR((double)((got >> sh) & 0xFF), (double)((c.want >> sh) & 0xFF), 1.0)
          << std::hex << got << " want " << c.want;
  }
}

TEST_F(Draw, TwoSidedStencilMarksAndTests) {
  dev->SetRenderState(D3DRS_STENCILENABLE, TRUE);
  dev->SetRenderState(D3DRS_TWOSIDEDSTENCILMODE, TRUE);
  // Reference and both masks use the same single bit, so marking writes 0x20 and the later
  // comparison looks at that bit alone.
  dev->SetRenderState(D3DRS_STENCILREF, 0x20);
  dev->SetRenderState(D3DRS_STENCILMASK, 0x20);
  dev->SetRenderState(D3DRS_STENCILWRITEMASK, 0x20);
  dev->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
  dev->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);  // clockwise faces mark
  dev->SetRenderState(D3DRS_CCW_STENCILFUNC, D3DCMP_ALWAYS);
  dev->SetRenderState(D3DRS_CCW_STENCILPASS, D3DSTENCILOP_KEEP);  // counter-clockwise faces do not
  // Colour writes are off while marking, so the target stays black and only the stencil changes.
  dev->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
  drawQuad(-1, 1, 0, -1, 0.5f, kRed);  // left half, clockwise
  Vtx v[6];
  quad(v, 0, 1, 1, -1, 0.5f, kRed);
  // Exchanging the last two corners of each triangle reverses its winding without changing the
  // area it covers.
  std::swap(v[1], v[2]), std::swap(v[4], v[5]);  // right half, counter-clockwise
  dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof(Vtx));
  dev->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
  // The second pass keeps pixels whose stencil bit equals the reference. The quad is clockwise, so
  // the ordinary stencil states apply and the CCW ones can stay as they are.
  dev->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
  dev->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
  // With a write mask of 0 the test pass cannot alter the marks that are read back below.
  dev->SetRenderState(D3DRS_STENCILWRITEMASK, 0);
  drawQuad(-1, 1, 1, -1, 0.5f, kGreen);
  std::vector<uint32_t> px = pixels(rt);
  EXPECT_EQ(at(px, 4, 16), kGreen);
  EXPECT_EQ(at(px, 28, 16), kBlack);
  IDirect3DSurface9* ds = nullptr;
  dev->GetDepthStencilSurface(&ds);
  std::vector<uint32_t> d = raw<uint32_t>(ds, W * H);
  ds->Release();
  // Stencil is the low byte of the word: the clockwise half holds the mark, the other half still
  // has the cleared 0.
  EXPECT_EQ(d[16 * W + 4] & 0xFF, 0x20u);
  EXPECT_EQ(d[16 * W + 28] & 0xFF, 0u);
}

TEST_F(Draw, DepthBiasScissorAndClipPlane) {
  dev->SetRenderState(D3DRS_ZENABLE, TRUE);
  dev->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
  drawQuad(-1, 1, 1, -1, 0.5f, kRed);
  drawQuad(-1, 1, 1, -1, 0.5f, kGreen);  // same depth: fails LESS
  EXPECT_EQ(pixels(rt)[0], kRed);
  float bias = -0.001f;
  // SetRenderState takes a DWORD, so the float's bits are passed unchanged; converting the number
  // would turn -0.001 into 0. The bias moves 0.5 to about 0.499, which passes LESS.
  dev->SetRenderState(D3DRS_DEPTHBIAS, *(DWORD*)&bias);
  drawQuad(-1, 1, 1, -1, 0.5f, kGreen);  // pulled nearer: passes
  EXPECT_EQ(pixels(rt)[0], kGreen);
  dev->SetRenderState(D3DRS_DEPTHBIAS, 0);
  // The remaining quads are at 0.5 again and would fail LESS against the depth already stored, so
  // depth testing is turned off before the scissor and plane checks.
  dev->SetRenderState(D3DRS_ZENABLE, FALSE);

  // Right and bottom are exclusive: the rectangle covers x 8 to 15 and y 4 to 11. The pixels
  // checked lie just inside and just outside these edges.
  RECT r = {8, 4, 16, 12};
  dev->SetScissorRect(&r);
  dev->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
  drawQuad(-1, 1, 1, -1, 0.5f, kBlue);
  dev->SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
  std::vector<uint32_t> px = pixels(rt);
  EXPECT_EQ(at(px, 8, 4), kBlue);
  EXPECT_EQ(at(px, 15, 11), kBlue);
  EXPECT_EQ(at(px, 7, 4), kGreen);
  EXPECT_EQ(at(px, 8, 12), kGreen);

  // Plane 0 in clip space keeps x >= 0 (the right half).
  float plane[4] = {1, 0, 0, 0};
  dev->SetClipPlane(0, plane);
  // The value is a bit mask with one bit for each plane; 1 enables plane 0.
  dev->SetRenderState(D3DRS_CLIPPLANEENABLE, 1);
  drawQuad(-1, 1, 1, -1, 0.5f, kRed);
  dev->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
  px = pixels(rt);
  EXPECT_EQ(at(px, 20, 20), kRed);
  // This pixel lies below the scissor rectangle, so it still had the green of the biased quad; red
  // here would mean the plane did not clip.
  EXPECT_EQ(at(px, 10, 20), kGreen);
  // Disabled again, the plane still loaded clips nothing.
  drawQuad(-1, 1, 1, -1, 0.5f, kBlue);
  px = pixels(rt);
  EXPECT_EQ(at(px, 10, 20), kBlue);
}

TEST_F(Draw, ClearIsLimitedToViewportAndIgnoresWriteMasks) {
  // Origin (4, 8) and size 10 by 6 cover x 4 to 13 and y 8 to 13, which gives the corner pixels
  // tested after the clear.
  D3DVIEWPORT9 vp = {4, 8, 10, 6, 0, 1};
  dev->SetViewport(&vp);
  dev->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
  ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, kBlue, 1, 0), D3D_OK);
  std::vector<uint32_t> px = pixels(rt);
  EXPECT_EQ(at(px, 4, 8), kBlue);
  EXPECT_EQ(at(px, 13, 13), kBlue);
  EXPECT_EQ(at(px, 3, 8), kBlack);
  EXPECT_EQ(at(px, 14, 13), kBlack);
  EXPECT_EQ(at(px, 4, 14), kBlack);
  // The viewport maps clip space onto its own rectangle.
  dev->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
  // Half of 10 by 6 is 5 by 3 pixels, so red covers x 4 to 8 and y 8 to 10, and the blue of the
  // clear begins at x 9 and y 11.
  drawQuad(-1, 1, 0, 0, 0.5f, kRed);  // top-left quarter of the viewport
  px = pixels(rt);
  EXPECT_EQ(at(px, 4, 8), kRed);
  EXPECT_EQ(at(px, 8, 10), kRed);
  EXPECT_EQ(at(px, 9, 10), kBlue);
  EXPECT_EQ(at(px, 4, 11), kBlue);
}

// A shader compiles at the first draw that uses it, not when it is made: a program makes far
// more shaders than its first frames draw with. A shader that does not compile fails that draw.
TEST_F(Draw, ShadersCompileAtTheirFirstDrawAndErrorsCarryTheGlslLog) {
  colorPipeline();
  IDirect3DPixelShader9* p = nullptr;
  const char* bad = "void main() { undefined_thing = 1; }\n";
  // Counters start from zero here, so a compile counted at the next check could only come from
  // creating the shader.
  D3D9GlResetStats(dev);
  ASSERT_EQ(dev->CreatePixelShader((const DWORD*)bad, &p), D3D_OK);
  EXPECT_EQ(D3D9GlGetStats(dev)->shaderCompiles, 0u);
  dev->SetPixelShader(p);
  EXPECT_EQ(drawQuad(-1, 1, 1, -1, 0.5f, kRed), D3DERR_INVALIDCALL);
  EXPECT_EQ(D3D9GlGetStats(dev)->draws, 0u);
  EXPECT_NE(std::string(D3D9GlLastShaderLog(dev)).find("undefined_thing"), std::string::npos);
  p->Release();

  // Text of a known length may stop early at a 0 byte.
  const char ok[] = "layout(location = 0) out vec4 oC0;\nvoid main() { oC0 = PC[0]; }\n\0garbage";
  ASSERT_EQ(D3D9GlCreatePixelShader(dev, ok, sizeof(ok), &p), D3D_OK);
  dev->SetPixelShader(p);
  // Taken after the failed draw, so only compiles caused by the working pixel shader add to it.
  const uint64_t before = D3D9GlGetStats(dev)->shaderCompiles;
  EXPECT_EQ(drawQuad(-1, 1, 1, -1, 0.5f, kRed), D3D_OK);
  EXPECT_EQ(D3D9GlGetStats(dev)->shaderCompiles, before + 1) << "the new pixel shader, once";
  EXPECT_EQ(drawQuad(-1, 1, 1, -1, 0.5f, kRed), D3D_OK);
  EXPECT_EQ(D3D9GlGetStats(dev)->shaderCompiles, before + 1);
  p->Release();
}

TEST_F(Draw, CountersSeeEveryCallAndDraw) {
  // Drops the calls SetUp made, so the exact counts below depend on this test alone.
  D3D9GlResetStats(dev);
  dev->SetRenderState(D3DRS_ZENABLE, TRUE);
  // The repeat is deliberate: it changes nothing on the device but still has to be counted as a
  // call.
  dev->SetRenderState(D3DRS_ZENABLE, TRUE);
  dev->SetRenderState(D3DRS_STENCILREF, 3);
  dev->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  dev->SetSamplerState(D3DVERTEXTEXTURESAMPLER0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  // Index 16 is past the pixel samplers and below the vertex ones. The call is rejected and must
  // not be counted, which is why the sampler total stays at 2.
  EXPECT_EQ(dev->SetSamplerState(16, D3DSAMP_MINFILTER, D3DTEXF_LINEAR), D3DERR_INVALIDCALL);
  drawQuad(-1, 1, 1, -1, 0.5f, kRed);
  drawQuad(-1, 1, 1, -1, 0.5f, kRed);
  const D3D9GlStats* s = D3D9GlGetStats(dev);
  EXPECT_EQ(s->renderStateCalls[D3DRS_ZENABLE], 2u);
  EXPECT_EQ(s->renderStateCalls[D3DRS_STENCILREF], 1u);
  EXPECT_EQ(s->renderStateTotal, 3u);
  EXPECT_EQ(s->samplerStateCalls[D3DSAMP_MINFILTER], 2u);
  EXPECT_EQ(s->draws, 2u);
  // Each quad is two triangles, so two draws make four primitives.
  EXPECT_EQ(s->primitives, 4u);
  EXPECT_EQ(s->bufferUploads, 2u);
  EXPECT_EQ(s->programLinks, 1u) << "one link serves both draws";
  // The second draw finds its program already bound and must not bind it again.
  EXPECT_EQ(s->programBinds, 1u);
}

TEST_F(Draw, InstancedDrawRepeatsPerInstanceData) {
  // Stream 0: one quad's corners; stream 1: a colour and an x offset per instance.
  struct Corner {
    float x, y, z;
  };
  // Eight bytes: the colour at offset 0 and dx at offset 4, which the stream 1 elements of the
  // declaration have to match.
  struct Inst {
    D3DCOLOR color;
    float dx;
  };
  const Corner corners[4] = {{-1, 1, 0.5f}, {-0.5f, 1, 0.5f}, {-1, -1, 0.5f}, {-0.5f, -1, 0.5f}};
  const Inst inst[2] = {{kRed, 0}, {kGreen, 1.0f}};
  // Both triangles, 0-1-2 and 2-1-3, run clockwise on screen, so they count as the same face for
  // culling.
  const uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
  IDirect3DVertexBuffer9 *v0 = nullptr, *v1 = nullptr;
  IDirect3DIndexBuffer9* ib = nullptr;
  void* p;
  dev->CreateVertexBuffer(sizeof(corners), 0, 0, D3DPOOL_MANAGED, &v0, nullptr);
  v0->Lock(0, 0, &p, 0), memcpy(p, corners, sizeof(corners)), v0->Unlock();
  dev->CreateVertexBuffer(sizeof(inst), 0, 0, D3DPOOL_MANAGED, &v1, nullptr);
  v1->Lock(0, 0, &p, 0), memcpy(p, inst, sizeof(inst)), v1->Unlock();
  dev->CreateIndexBuffer(sizeof(idx), 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr);
  ib->Lock(0, 0, &p, 0), memcpy(p, idx, sizeof(idx)), ib->Unlock();
  keep(v0), keep(v1), keep(ib);
  const D3DVERTEXELEMENT9 e[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                 {1, 0, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
                                 {1, 4, D3DDECLTYPE_FLOAT1, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                 D3DDECL_END()};
  IDirect3DVertexDeclaration9* d = nullptr;
  dev->CreateVertexDeclaration(e, &d);
  dev->SetVertexDeclaration(keep(d));
  shaders(
      "layout(location = OE_ATTR_POSITION0) in vec4 aPos;\nlayout(location = OE_ATTR_COLOR0) in vec4 aCol;\n"
      "layout(location = OE_ATTR_TEXCOORD0) in float aDx;\nout vec4 vCol;\n"
      "void main() { gl_Position = vec4(aPos.x + aDx, aPos.y, aPos.z, 1.0); vCol = aCol; }\n",
      kColorPS);
  dev->SetStreamSource(0, v0, 0, sizeof(Corner));
  dev->SetStreamSource(1, v1, 0, sizeof(Inst));
  // The count on the indexed stream is the number of instances, here 2; the 1 on the other stream
  // moves it on by one element for each instance.
  dev->SetStreamSourceFreq(0, D3DSTREAMSOURCE_INDEXEDDATA | 2);
  dev->SetStreamSourceFreq(1, D3DSTREAMSOURCE_INSTANCEDATA | 1);
  dev->SetIndices(ib);
  // Vertex and primitive counts describe a single instance: four corners and two triangles.
  ASSERT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
  // A frequency of 1 puts both streams back to ordinary drawing, since the setting outlives the
  // draw.
  dev->SetStreamSourceFreq(0, 1);
  dev->SetStreamSourceFreq(1, 1);
  std::vector<uint32_t> px = pixels(rt);
  // The quad is a quarter of the target wide. Red starts at the left edge, green starts at the
  // middle because dx is 1, and the gap between them stays black.
  EXPECT_EQ(at(px, 2, 16), kRed);
  EXPECT_EQ(at(px, 18, 16), kGreen);
  EXPECT_EQ(at(px, 10, 16), kBlack);
}

TEST_F(Draw, AnisotropicSamplingOfSteepSlopesStaysQuick) {
  // Texture coordinates running 500000 texels across a pixel, one texel down: on the software
  // rasteriser an anisotropic sample walks that whole footprint (seconds per draw), so that
  // device reports no anisotropy and the sampler's request is cut to it.
  D3DCAPS9 caps{};
  ASSERT_EQ(dev->GetDeviceCaps(&caps), D3D_OK);
  D3DADAPTER_IDENTIFIER9 id{};
  ASSERT_EQ(d3d->GetAdapterIdentifier(0, 0, &id), D3D_OK);
  const bool software = strstr(id.Description, "llvmpipe") || strstr(id.Description, "softpipe");
  if (software) {
    EXPECT_EQ(caps.MaxAnisotropy, 1u);
  }
  IDirect3DTexture9* t = nullptr;
  ASSERT_EQ(dev->CreateTexture(256, 256, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
  keep(t);
  // Levels was passed as 0, so the full mip chain exists, and each level is filled because mip
  // filtering may read any of them.
  for (DWORD level = 0; level < t->GetLevelCount(); level++) {
    D3DLOCKED_RECT r;
    D3DSURFACE_DESC d;
    t->GetLevelDesc(level, &d);
    ASSERT_EQ(t->LockRect(level, &r, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < d.Height; y++) {
      uint32_t* row = (uint32_t*)((uint8_t*)r.pBits + y * r.Pitch);
      for (UINT x = 0; x < d.Width; x++) row[x] = ((x ^ y) & 1) ? kRed : kGreen;
    }
    t->UnlockRect(level);
  }
  shaders(kColorVS,
          "uniform sampler2D S0;\nin vec4 vCol;\nlayout(location = 0) out vec4 oC0;\n"
          "void main() { oC0 = texture(S0, vec2(gl_FragCoord.x * PC[0].x, gl_FragCoord.y / 256.0)); }\n");
  // 2000 repeats of a 256-texel texture between neighbouring pixels make a step of 512000 texels,
  // while y moves one texel per pixel.
  const float slope[4] = {2000, 0, 0, 0};
  dev->SetPixelShaderConstantF(0, slope, 1);
  dev->SetTexture(0, t);
  dev->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_ANISOTROPIC);
  dev->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  dev->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
  dev->SetSamplerState(0, D3DSAMP_MAXANISOTROPY, 16);
  // The rasteriser's own threads do the sampling: their time is counted too.
  const auto start = TestSupport::ProcessCpuTime();
  ASSERT_EQ(drawQuad(-1, 1, 1, -1, 0.5f, kRed), D3D_OK);
  // Reading the target back inside the timed span forces the queued rendering to finish; timing
  // the draw call alone could miss the sampling work.
  std::vector<uint32_t> px = pixels(rt);
  const double seconds = std::chrono::duration<double>(TestSupport::ProcessCpuTime() - start).count();
  dev->SetTexture(0, nullptr);
  dev->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
  dev->SetSamplerState(0, D3DSAMP_MAXANISOTROPY, 1);
  EXPECT_LT(seconds, 1.0);
  // The texture holds only red and green, so black would mean nothing was drawn and the short time
  // proved nothing.
  EXPECT_NE(at(px, 16, 16), kBlack) << "the quad was drawn";
}

}  // namespace
