// Render and sampler states, textures, shaders and programs, vertex input, draws.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/d3d9/gl_device.h"

namespace d3d9gl {

using Guard = std::lock_guard<std::recursive_mutex>;

namespace {

// Float-valued states are stored in the DWORD arrays as raw bits, so they are copied and not
// converted: 0x3F800000 comes back as 1.0, where a cast would give 1065353216.
float AsFloat(DWORD v) {
  float f;
  memcpy(&f, &v, 4);
  return f;
}

// The inverse of AsFloat, for writing a float default into the DWORD state array.
DWORD FloatBits(float f) {
  DWORD v;
  memcpy(&v, &f, 4);
  return v;
}

// Indexed directly by the D3DCMP value, 1 to 8, so LESSEQUAL (4) gives GL_LEQUAL. SetRenderState
// stores values unchecked, so 0 and anything above 8 must also give a result here; both become
// GL_ALWAYS.
GLenum GlCompare(DWORD f) {
  static const GLenum t[] = {GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL,
                             GL_ALWAYS};
  return f <= 8 ? t[f] : GL_ALWAYS;
}

// The increment names cross over: Direct3D's INCRSAT and DECRSAT (4, 5) are GL's saturating
// GL_INCR and GL_DECR, while its plain INCR and DECR (7, 8) are the wrapping pair. Values out of
// range keep the stencil.
GLenum GlStencilOp(DWORD o) {
  static const GLenum t[] = {GL_KEEP, GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP,
                             GL_DECR_WRAP};
  return o <= 8 ? t[o] : GL_KEEP;
}

// Indexed by the D3DBLEND value. Entries 12 and 13, the two BOTH modes, describe a pair of
// factors, which one table entry cannot hold; applyStates overrides source and destination
// together for them.
GLenum GlBlend(DWORD b) {
  static const GLenum t[] = {GL_ONE,
                             GL_ZERO,
                             GL_ONE,
                             GL_SRC_COLOR,
                             GL_ONE_MINUS_SRC_COLOR,
                             GL_SRC_ALPHA,
                             GL_ONE_MINUS_SRC_ALPHA,
                             GL_DST_ALPHA,
                             GL_ONE_MINUS_DST_ALPHA,
                             GL_DST_COLOR,
                             GL_ONE_MINUS_DST_COLOR,
                             GL_SRC_ALPHA_SATURATE,
                             GL_SRC_ALPHA,
                             GL_ONE_MINUS_SRC_ALPHA,
                             GL_CONSTANT_COLOR,
                             GL_ONE_MINUS_CONSTANT_COLOR};
  return b <= 15 ? t[b] : GL_ONE;
}

// Slot 0 and values above 5 fall back to addition, the Direct3D default.
GLenum GlBlendOp(DWORD o) {
  static const GLenum t[] = {GL_FUNC_ADD, GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
  return o <= 5 ? t[o] : GL_FUNC_ADD;
}

// Wrap and unknown values share the default branch, so a state that was never given a legal value
// still yields a legal GL wrap mode.
GLint GlAddress(DWORD a) {
  switch (a) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    case D3DTADDRESS_MIRRORONCE: return GL_MIRROR_CLAMP_TO_EDGE;
    default: return GL_REPEAT;
  }
}

// The default branch stands for triangle lists. Unknown types do not reach it, because the draw
// calls first reject a VertexCount of 0.
GLenum GlPrimitive(D3DPRIMITIVETYPE t) {
  switch (t) {
    case D3DPT_POINTLIST: return GL_POINTS;
    case D3DPT_LINELIST: return GL_LINES;
    case D3DPT_LINESTRIP: return GL_LINE_STRIP;
    case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
  }
}

// Vertices of `n` primitives; 0 for an unknown type.
UINT VertexCount(D3DPRIMITIVETYPE t, UINT n) {
  // Strips and fans add a constant, so without this test zero primitives would ask for one or two
  // vertices. For ten triangles a list needs 30 vertices and a strip or fan 12. Callers treat 0 as
  // an invalid call.
  if (!n) return 0;
  switch (t) {
    case D3DPT_POINTLIST: return n;
    case D3DPT_LINELIST: return n * 2;
    case D3DPT_LINESTRIP: return n + 1;
    case D3DPT_TRIANGLELIST: return n * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return n + 2;
    default: return 0;
  }
}

// The fixed attribute location of a declaration usage, -1 when none.
int AttributeLocation(BYTE usage, BYTE index) {
  // These numbers must agree with kAttributeDefines, from which the shaders take their locations.
  // Texture coordinates are split around location 13, which belongs to the second position:
  // TEXCOORD3 gives 9 + 3 = 12 and TEXCOORD5 gives 14 + 1 = 15. All results stay below 16, the
  // range applyVertexInput scans.
  switch (usage) {
    case D3DDECLUSAGE_POSITION: return index == 0 ? 0 : index == 1 ? 13 : -1;
    case D3DDECLUSAGE_BLENDWEIGHT: return index == 0 ? 1 : -1;
    case D3DDECLUSAGE_BLENDINDICES: return index == 0 ? 2 : -1;
    case D3DDECLUSAGE_NORMAL: return index == 0 ? 3 : -1;
    case D3DDECLUSAGE_PSIZE: return index == 0 ? 4 : -1;
    case D3DDECLUSAGE_COLOR: return index == 0 ? 5 : index == 1 ? 6 : -1;
    case D3DDECLUSAGE_TANGENT: return index == 0 ? 7 : -1;
    case D3DDECLUSAGE_BINORMAL: return index == 0 ? 8 : -1;
    case D3DDECLUSAGE_TEXCOORD: return index <= 3 ? 9 + index : index <= 5 ? 14 + (index - 4) : -1;
    default: return -1;
  }
}

// The format arguments of glVertexAttribPointer. The size is usually a component count, but may be
// the token GL_BGRA.
struct AttribFormat {
  GLint size;
  GLenum type;
  GLboolean normalized;
};

// Returns false for a type with no mapping and leaves *f unset; applyVertexInput then skips that
// element. Normalized types reach the shader scaled, so a byte of 255 reads as 1.0, while UBYTE4
// reads as 255.0. A D3DCOLOR lies in memory as blue, green, red, alpha, and GL_BGRA puts it back
// in rgba order; GL accepts that size only with normalization on.
bool AttributeFormat(BYTE type, AttribFormat* f) {
  switch (type) {
    case D3DDECLTYPE_FLOAT1: *f = {1, GL_FLOAT, GL_FALSE}; return true;
    case D3DDECLTYPE_FLOAT2: *f = {2, GL_FLOAT, GL_FALSE}; return true;
    case D3DDECLTYPE_FLOAT3: *f = {3, GL_FLOAT, GL_FALSE}; return true;
    case D3DDECLTYPE_FLOAT4: *f = {4, GL_FLOAT, GL_FALSE}; return true;
    case D3DDECLTYPE_D3DCOLOR: *f = {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE}; return true;
    case D3DDECLTYPE_UBYTE4: *f = {4, GL_UNSIGNED_BYTE, GL_FALSE}; return true;
    case D3DDECLTYPE_UBYTE4N: *f = {4, GL_UNSIGNED_BYTE, GL_TRUE}; return true;
    case D3DDECLTYPE_SHORT2: *f = {2, GL_SHORT, GL_FALSE}; return true;
    case D3DDECLTYPE_SHORT4: *f = {4, GL_SHORT, GL_FALSE}; return true;
    case D3DDECLTYPE_SHORT2N: *f = {2, GL_SHORT, GL_TRUE}; return true;
    case D3DDECLTYPE_SHORT4N: *f = {4, GL_SHORT, GL_TRUE}; return true;
    case D3DDECLTYPE_USHORT2N: *f = {2, GL_UNSIGNED_SHORT, GL_TRUE}; return true;
    case D3DDECLTYPE_USHORT4N: *f = {4, GL_UNSIGNED_SHORT, GL_TRUE}; return true;
    case D3DDECLTYPE_FLOAT16_2: *f = {2, GL_HALF_FLOAT, GL_FALSE}; return true;
    case D3DDECLTYPE_FLOAT16_4: *f = {4, GL_HALF_FLOAT, GL_FALSE}; return true;
    default: return false;
  }
}

// Sampler slot of a Direct3D sampler number, -1 when none.
int SamplerSlot(DWORD sampler) {
  // Samplers 0 to 15 keep their number, and the four vertex samplers, which start at 257 in
  // Direct3D, are packed behind them as 16 to 19. The slot is also the GL texture unit and the bit
  // number in the dirty masks. Sampler 256, the displacement map, has no slot.
  if (sampler < 16) return (int)sampler;
  if (sampler >= D3DVERTEXTEXTURESAMPLER0 && sampler <= D3DVERTEXTEXTURESAMPLER3)
    return 16 + (int)(sampler - D3DVERTEXTEXTURESAMPLER0);
  return -1;
}

// Put in front of each shader made by createShader. As the locations are fixed and not chosen by
// the linker, the vertex array setup does not depend on the program, which is why changing a
// shader need not mark the vertex input dirty.
const char kAttributeDefines[] =
    "#define OE_ATTR_POSITION0 0\n#define OE_ATTR_BLENDWEIGHT0 1\n#define OE_ATTR_BLENDINDICES0 2\n"
    "#define OE_ATTR_NORMAL0 3\n#define OE_ATTR_PSIZE0 4\n#define OE_ATTR_COLOR0 5\n#define OE_ATTR_COLOR1 6\n"
    "#define OE_ATTR_TANGENT0 7\n#define OE_ATTR_BINORMAL0 8\n#define OE_ATTR_TEXCOORD0 9\n"
    "#define OE_ATTR_TEXCOORD1 10\n#define OE_ATTR_TEXCOORD2 11\n#define OE_ATTR_TEXCOORD3 12\n"
    "#define OE_ATTR_POSITION1 13\n#define OE_ATTR_TEXCOORD4 14\n#define OE_ATTR_TEXCOORD5 15\n";

// Appended to vertex shaders, whose own main the preamble has renamed to oe_shader_main. The clip
// distances are taken first, while the position is still in Direct3D clip space. Then y is
// flipped, and depth goes from 0..w to -w..w: with w = 1, z of 0, 0.5 and 1 become -1, 0 and 1.
// Moving the dot products below those lines would clip against the wrong planes.
const char kVertexEpilogue[] =
    "\n#undef main\n"
    "uniform vec4 oe_ClipPlane[6];\n"
    "out float gl_ClipDistance[6];\n"
    "void main() {\n"
    "  oe_shader_main();\n"
    "  for (int i = 0; i < 6; i++) gl_ClipDistance[i] = dot(gl_Position, oe_ClipPlane[i]);\n"
    "  gl_Position.y = -gl_Position.y;\n"
    "  gl_Position.z = 2.0 * gl_Position.z - gl_Position.w;\n"
    "}\n";

}  // namespace

// ---------------------------------------------------------------- defaults

void Device::defaultStates() {
  // States not named below start at zero, so the fill has to come first. The function only resets
  // the shadow copies and raises dirty flags; GL hears of the defaults at the next draw.
  std::fill(std::begin(rs_), std::end(rs_), 0);
  // Depth testing starts enabled only when the device was made with its own depth buffer.
  rs_[D3DRS_ZENABLE] = autoDepth_ ? D3DZB_TRUE : D3DZB_FALSE;
  rs_[D3DRS_FILLMODE] = D3DFILL_SOLID;
  rs_[D3DRS_SHADEMODE] = 2;
  rs_[D3DRS_ZWRITEENABLE] = TRUE;
  rs_[D3DRS_LASTPIXEL] = TRUE;
  rs_[D3DRS_SRCBLEND] = D3DBLEND_ONE;
  rs_[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
  rs_[D3DRS_CULLMODE] = D3DCULL_CCW;
  rs_[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
  rs_[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
  rs_[D3DRS_STENCILFAIL] = rs_[D3DRS_STENCILZFAIL] = rs_[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
  rs_[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
  rs_[D3DRS_STENCILMASK] = rs_[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFF;
  rs_[D3DRS_CLIPPING] = TRUE;
  rs_[D3DRS_LIGHTING] = TRUE;
  rs_[D3DRS_POINTSIZE] = FloatBits(1.0f);
  rs_[D3DRS_MULTISAMPLEANTIALIAS] = TRUE;
  rs_[D3DRS_MULTISAMPLEMASK] = 0xFFFFFFFF;
  rs_[D3DRS_COLORWRITEENABLE] = rs_[D3DRS_COLORWRITEENABLE1] = rs_[D3DRS_COLORWRITEENABLE2] =
      rs_[D3DRS_COLORWRITEENABLE3] = 0xF;
  rs_[D3DRS_BLENDOP] = rs_[D3DRS_BLENDOPALPHA] = D3DBLENDOP_ADD;
  rs_[D3DRS_CCW_STENCILFAIL] = rs_[D3DRS_CCW_STENCILZFAIL] = rs_[D3DRS_CCW_STENCILPASS] = D3DSTENCILOP_KEEP;
  rs_[D3DRS_CCW_STENCILFUNC] = D3DCMP_ALWAYS;
  rs_[D3DRS_BLENDFACTOR] = 0xFFFFFFFF;
  rs_[D3DRS_SRCBLENDALPHA] = D3DBLEND_ONE;
  rs_[D3DRS_DESTBLENDALPHA] = D3DBLEND_ZERO;
  for (UINT i = 0; i < kSamplers; i++) {
    DWORD* s = ss_[i];
    std::fill(s, s + D3DSAMP_COUNT, 0);
    s[D3DSAMP_ADDRESSU] = s[D3DSAMP_ADDRESSV] = s[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
    s[D3DSAMP_MAGFILTER] = s[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
    s[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
    s[D3DSAMP_MAXANISOTROPY] = 1;
    textures_[i] = nullptr;
    textureStorage_[i] = nullptr;
  }
  for (Stream& s : streams_) s = Stream{};
  indices_ = nullptr;
  decl_ = nullptr;
  vs_ = nullptr;
  ps_ = nullptr;
  memset(clipPlanes_, 0, sizeof(clipPlanes_));
  // Programs compare this serial with the one they last uploaded, so raising it makes each of them
  // fetch the zeroed planes.
  clipSerial_++;
  dirty_ = kDirtyAll;
  // Sets one bit for each slot: four slots, for example, would give 16 - 1 = 15, binary 1111.
  samplerDirty_ = textureDirty_ = (1u << kSamplers) - 1;
}

// ---------------------------------------------------------------- states

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  // The value is recorded as given and only a dirty group is marked; the GL calls wait for
  // applyStates, so many changes between two draws cost one update for each group. The unsigned
  // comparison also rejects negative enum values before they index the array.
  Guard g(mutex);
  if ((DWORD)state >= D3DRS_COUNT) return D3DERR_INVALIDCALL;
  stats.renderStateCalls[state]++;
  stats.renderStateTotal++;
  rs_[state] = value;
  switch (state) {
    case D3DRS_ALPHABLENDENABLE:
    case D3DRS_SRCBLEND:
    case D3DRS_DESTBLEND:
    case D3DRS_BLENDOP:
    case D3DRS_SEPARATEALPHABLENDENABLE:
    case D3DRS_SRCBLENDALPHA:
    case D3DRS_DESTBLENDALPHA:
    case D3DRS_BLENDOPALPHA:
    case D3DRS_BLENDFACTOR: dirty_ |= kDirtyBlend; break;
    case D3DRS_ZENABLE:
    case D3DRS_ZWRITEENABLE:
    case D3DRS_ZFUNC: dirty_ |= kDirtyDepth; break;
    case D3DRS_STENCILENABLE:
    case D3DRS_STENCILFAIL:
    case D3DRS_STENCILZFAIL:
    case D3DRS_STENCILPASS:
    case D3DRS_STENCILFUNC:
    case D3DRS_STENCILREF:
    case D3DRS_STENCILMASK:
    case D3DRS_STENCILWRITEMASK:
    case D3DRS_TWOSIDEDSTENCILMODE:
    case D3DRS_CCW_STENCILFAIL:
    case D3DRS_CCW_STENCILZFAIL:
    case D3DRS_CCW_STENCILPASS:
    case D3DRS_CCW_STENCILFUNC: dirty_ |= kDirtyStencil; break;
    case D3DRS_CULLMODE:
    case D3DRS_FILLMODE:
    case D3DRS_DEPTHBIAS:
    case D3DRS_SLOPESCALEDEPTHBIAS:
    case D3DRS_MULTISAMPLEANTIALIAS: dirty_ |= kDirtyRaster; break;
    case D3DRS_SCISSORTESTENABLE: dirty_ |= kDirtyScissor; break;
    case D3DRS_COLORWRITEENABLE:
    case D3DRS_COLORWRITEENABLE1:
    case D3DRS_COLORWRITEENABLE2:
    case D3DRS_COLORWRITEENABLE3: dirty_ |= kDirtyColorMask; break;
    case D3DRS_CLIPPLANEENABLE:
      dirty_ |= kDirtyClip;
      clipSerial_++;  // the programs' plane uniforms follow the enabled set
      break;
    default: break;  // kept; no GL meaning (dithering, lighting, ...)
  }
  return D3D_OK;
}

// Answers from the shadow copy without asking GL, so the caller gets back exactly the value it
// set, even one that the GL tables replace with a fallback.
HRESULT Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
  Guard g(mutex);
  if ((DWORD)state >= D3DRS_COUNT || !value) return D3DERR_INVALIDCALL;
  *value = rs_[state];
  return D3D_OK;
}

// Any change marks the whole slot, and applySamplers then rewrites all parameters of that sampler
// object.
HRESULT Device::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
  Guard g(mutex);
  int slot = SamplerSlot(sampler);
  if (slot < 0 || (DWORD)type >= D3DSAMP_COUNT) return D3DERR_INVALIDCALL;
  stats.samplerStateCalls[type]++;
  stats.samplerStateTotal++;
  ss_[slot][type] = value;
  samplerDirty_ |= 1u << slot;
  return D3D_OK;
}

HRESULT Device::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) {
  Guard g(mutex);
  int slot = SamplerSlot(sampler);
  if (slot < 0 || (DWORD)type >= D3DSAMP_COUNT || !value) return D3DERR_INVALIDCALL;
  *value = ss_[slot][type];
  return D3D_OK;
}

// Sends the dirty groups to GL. It needs a current context, which prepareDraw makes sure of
// through glReady. The values come from the shadow arrays, so calling it again with no change does
// nothing.
void Device::applyStates() {
  uint32_t d = dirty_;
  if (d & kDirtyBlend) {
    if (rs_[D3DRS_ALPHABLENDENABLE])
      glEnable(GL_BLEND);
    else
      glDisable(GL_BLEND);
    // Translates a factor pair. The BOTH modes are given only as a source value and dictate the
    // destination as well, so the caller's destination factor is overwritten after the table
    // lookup.
    auto factors = [](DWORD src, DWORD dst, GLenum* s, GLenum* t) {
      *s = GlBlend(src), *t = GlBlend(dst);
      if (src == D3DBLEND_BOTHSRCALPHA) *s = GL_SRC_ALPHA, *t = GL_ONE_MINUS_SRC_ALPHA;
      if (src == D3DBLEND_BOTHINVSRCALPHA) *s = GL_ONE_MINUS_SRC_ALPHA, *t = GL_SRC_ALPHA;
    };
    GLenum cs, cd, as, ad;
    factors(rs_[D3DRS_SRCBLEND], rs_[D3DRS_DESTBLEND], &cs, &cd);
    // Alpha uses the colour equation unless separate alpha blending is on, and the factors below
    // follow the same rule.
    GLenum cop = GlBlendOp(rs_[D3DRS_BLENDOP]), aop = cop;
    if (rs_[D3DRS_SEPARATEALPHABLENDENABLE]) {
      factors(rs_[D3DRS_SRCBLENDALPHA], rs_[D3DRS_DESTBLENDALPHA], &as, &ad);
      aop = GlBlendOp(rs_[D3DRS_BLENDOPALPHA]);
    } else {
      as = cs, ad = cd;
    }
    glBlendFuncSeparate(cs, cd, as, ad);
    glBlendEquationSeparate(cop, aop);
    // The colour is packed as ARGB, while GL wants red first: 0x80FF0000 becomes red 1.0, green
    // and blue 0, alpha 128 / 255, about 0.5.
    DWORD f = rs_[D3DRS_BLENDFACTOR];
    glBlendColor(((f >> 16) & 0xFF) / 255.0f, ((f >> 8) & 0xFF) / 255.0f, (f & 0xFF) / 255.0f,
                 ((f >> 24) & 0xFF) / 255.0f);
  }
  if (d & kDirtyDepth) {
    // Turning the GL depth test off also stops depth writes, whatever the depth mask below says.
    if (rs_[D3DRS_ZENABLE])
      glEnable(GL_DEPTH_TEST);
    else
      glDisable(GL_DEPTH_TEST);
    glDepthMask(rs_[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    glDepthFunc(GlCompare(rs_[D3DRS_ZFUNC]));
  }
  if (d & kDirtyStencil) {
    if (rs_[D3DRS_STENCILENABLE])
      glEnable(GL_STENCIL_TEST);
    else
      glDisable(GL_STENCIL_TEST);
    // Reference and masks are cut to the eight bits of the stencil buffer, so the default mask
    // 0xFFFFFFFF becomes 0xFF.
    GLint ref = (GLint)(rs_[D3DRS_STENCILREF] & 0xFF);
    GLuint mask = rs_[D3DRS_STENCILMASK] & 0xFF;
    bool two = rs_[D3DRS_TWOSIDEDSTENCILMODE];
    // Direct3D's clockwise faces are GL's front faces here.
    glStencilFuncSeparate(GL_FRONT, GlCompare(rs_[D3DRS_STENCILFUNC]), ref, mask);
    glStencilOpSeparate(GL_FRONT, GlStencilOp(rs_[D3DRS_STENCILFAIL]), GlStencilOp(rs_[D3DRS_STENCILZFAIL]),
                        GlStencilOp(rs_[D3DRS_STENCILPASS]));
    // GL keeps separate state for back faces, so in one-sided mode they are given the front
    // settings explicitly. Otherwise they would keep what the last two-sided draw left there.
    glStencilFuncSeparate(GL_BACK, GlCompare(rs_[two ? D3DRS_CCW_STENCILFUNC : D3DRS_STENCILFUNC]), ref, mask);
    glStencilOpSeparate(GL_BACK, GlStencilOp(rs_[two ? D3DRS_CCW_STENCILFAIL : D3DRS_STENCILFAIL]),
                        GlStencilOp(rs_[two ? D3DRS_CCW_STENCILZFAIL : D3DRS_STENCILZFAIL]),
                        GlStencilOp(rs_[two ? D3DRS_CCW_STENCILPASS : D3DRS_STENCILPASS]));
    // This call sets the write mask of both faces; Direct3D has just one for the two.
    glStencilMask(rs_[D3DRS_STENCILWRITEMASK] & 0xFF);
  }
  if (d & kDirtyRaster) {
    if (rs_[D3DRS_MULTISAMPLEANTIALIAS])
      glEnable(GL_MULTISAMPLE);
    else
      glDisable(GL_MULTISAMPLE);
    // The y flip in the vertex epilogue reverses the winding of triangles, so culling clockwise
    // faces means culling GL_FRONT. If the flip is ever removed, this and the stencil faces above
    // must be swapped with it.
    DWORD cull = rs_[D3DRS_CULLMODE];
    if (cull == D3DCULL_CW || cull == D3DCULL_CCW) {
      glEnable(GL_CULL_FACE);
      glCullFace(cull == D3DCULL_CW ? GL_FRONT : GL_BACK);
    } else {
      glDisable(GL_CULL_FACE);
    }
    DWORD fill = rs_[D3DRS_FILLMODE];
    glPolygonMode(GL_FRONT_AND_BACK, fill == D3DFILL_POINT ? GL_POINT : fill == D3DFILL_WIREFRAME ? GL_LINE : GL_FILL);
    // Both values are float bits in DWORD states. A bias of 0.0001, for example, becomes about
    // 1678 GL units once multiplied by 2 to the 24th power.
    float bias = AsFloat(rs_[D3DRS_DEPTHBIAS]), slope = AsFloat(rs_[D3DRS_SLOPESCALEDEPTHBIAS]);
    if (bias != 0.0f || slope != 0.0f) {
      // GL has a separate switch for each polygon mode, and the fill mode set above decides which
      // one applies, so all three are switched together.
      glEnable(GL_POLYGON_OFFSET_FILL);
      glEnable(GL_POLYGON_OFFSET_LINE);
      glEnable(GL_POLYGON_OFFSET_POINT);
      // Direct3D's bias is in depth units; GL's unit is one step of a 24-bit buffer.
      glPolygonOffset(slope, bias * 16777216.0f);
    } else {
      glDisable(GL_POLYGON_OFFSET_FILL);
      glDisable(GL_POLYGON_OFFSET_LINE);
      glDisable(GL_POLYGON_OFFSET_POINT);
    }
  }
  if (d & kDirtyScissor) {
    if (rs_[D3DRS_SCISSORTESTENABLE]) {
      glEnable(GL_SCISSOR_TEST);
      // glScissor reports an error for a negative size, so an inverted rectangle is made empty:
      // left 100 and right 50 give width 0 and nothing is drawn. The top edge is passed unchanged,
      // because the flipped y makes row 0 the top row of the image.
      LONG w = std::max<LONG>(0, scissor_.right - scissor_.left), h = std::max<LONG>(0, scissor_.bottom - scissor_.top);
      glScissor(scissor_.left, scissor_.top, w, h);
    } else {
      glDisable(GL_SCISSOR_TEST);
    }
  }
  if (d & kDirtyColorMask) {
    // Direct3D has a separate write mask state for each render target; the position in this table
    // is the GL draw buffer index.
    static const D3DRENDERSTATETYPE masks[kTargets] = {D3DRS_COLORWRITEENABLE, D3DRS_COLORWRITEENABLE1,
                                                        D3DRS_COLORWRITEENABLE2, D3DRS_COLORWRITEENABLE3};
    for (UINT i = 0; i < kTargets; i++) {
      DWORD m = rs_[masks[i]];
      // Bits 1, 2, 4 and 8 are red, green, blue and alpha, so a mask of 7 writes colour and leaves
      // alpha untouched.
      glColorMaski(i, (m & 1) != 0, (m & 2) != 0, (m & 4) != 0, (m & 8) != 0);
    }
  }
  if (d & kDirtyClip) {
    // This only switches the clip distances on and off. The plane equations are uniforms, which
    // applyProgram uploads.
    for (UINT i = 0; i < 6; i++) {
      if (rs_[D3DRS_CLIPPLANEENABLE] & (1u << i))
        glEnable(GL_CLIP_DISTANCE0 + i);
      else
        glDisable(GL_CLIP_DISTANCE0 + i);
    }
  }
  if (d & kDirtyViewport) {
    // As with the scissor, Y needs no conversion, because the image is rendered upside down in GL
    // terms.
    glViewport((GLint)viewport_.X, (GLint)viewport_.Y, (GLsizei)viewport_.Width, (GLsizei)viewport_.Height);
    // Undoes the depth change of the vertex epilogue: with a range of 0 to 1, a Direct3D depth of
    // 0.5 becomes 0 in GL's -1..1 space and is stored as 0.5 again.
    glDepthRange(viewport_.MinZ, viewport_.MaxZ);
  }
  // Clears just the groups handled here. The vertex bit must survive, since applyVertexInput runs
  // later in the same draw and clears it itself.
  dirty_ &= ~(kDirtyBlend | kDirtyDepth | kDirtyStencil | kDirtyRaster | kDirtyScissor | kDirtyColorMask |
              kDirtyClip | kDirtyViewport);
}

// Rewrites the sampler objects of the marked slots. Filtering and addressing live in these objects
// and not in the textures, so one texture can be sampled differently in two slots.
void Device::applySamplers() {
  if (!samplerDirty_) return;
  float maxAniso = std::max(1.0f, Adapter().maxAnisotropy);
  for (UINT u = 0; u < kSamplers; u++) {
    if (!(samplerDirty_ & (1u << u))) continue;
    const DWORD* s = ss_[u];
    GLuint sm = samplers_[u];
    // Linear is 2 and anisotropic 3, so the comparison counts both as linear; GL expresses
    // anisotropy through a separate parameter below.
    bool minLinear = s[D3DSAMP_MINFILTER] >= D3DTEXF_LINEAR;
    // With the mip filter at none, this filter without mipmaps stays in force and only the base
    // level is sampled. GL merges the two Direct3D filters into one value, hence the four
    // combinations below.
    GLint min = minLinear ? GL_LINEAR : GL_NEAREST;
    if (s[D3DSAMP_MIPFILTER] == D3DTEXF_POINT)
      min = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    else if (s[D3DSAMP_MIPFILTER] >= D3DTEXF_LINEAR)
      min = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    glSamplerParameteri(sm, GL_TEXTURE_MIN_FILTER, min);
    glSamplerParameteri(sm, GL_TEXTURE_MAG_FILTER, s[D3DSAMP_MAGFILTER] >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
    // A ratio of 1 means no anisotropy. A request is limited to what the adapter reports: 16 on an
    // adapter with a limit of 8 gives 8, and a request of 0 gives 1.
    float aniso = 1.0f;
    if (s[D3DSAMP_MINFILTER] == D3DTEXF_ANISOTROPIC || s[D3DSAMP_MAGFILTER] == D3DTEXF_ANISOTROPIC)
      aniso = std::clamp((float)s[D3DSAMP_MAXANISOTROPY], 1.0f, maxAniso);
    glSamplerParameterf(sm, GL_TEXTURE_MAX_ANISOTROPY_EXT, aniso);
    glSamplerParameteri(sm, GL_TEXTURE_WRAP_S, GlAddress(s[D3DSAMP_ADDRESSU]));
    glSamplerParameteri(sm, GL_TEXTURE_WRAP_T, GlAddress(s[D3DSAMP_ADDRESSV]));
    glSamplerParameteri(sm, GL_TEXTURE_WRAP_R, GlAddress(s[D3DSAMP_ADDRESSW]));
    DWORD b = s[D3DSAMP_BORDERCOLOR];
    float border[4] = {((b >> 16) & 0xFF) / 255.0f, ((b >> 8) & 0xFF) / 255.0f, (b & 0xFF) / 255.0f,
                       ((b >> 24) & 0xFF) / 255.0f};
    glSamplerParameterfv(sm, GL_TEXTURE_BORDER_COLOR, border);
    // The bias is a float stored as bits, whereas the state on the next line is a plain integer
    // and is converted by value.
    glSamplerParameterf(sm, GL_TEXTURE_LOD_BIAS, AsFloat(s[D3DSAMP_MIPMAPLODBIAS]));
    // Direct3D's maximum mip level is the index of the largest level allowed, which is a lower
    // limit on GL's level of detail: a value of 2 keeps levels 0 and 1 from being used.
    glSamplerParameterf(sm, GL_TEXTURE_MIN_LOD, (float)s[D3DSAMP_MAXMIPLEVEL]);
  }
  samplerDirty_ = 0;
}

// ---------------------------------------------------------------- textures

HRESULT Device::SetTexture(DWORD stage, IDirect3DBaseTexture9* tex) {
  Guard g(mutex);
  int slot = SamplerSlot(stage);
  if (slot < 0) return D3DERR_INVALIDCALL;
  stats.textureSets++;
  // The resource type decides the downcast, as each texture class hands out its storage itself.
  // The storage is looked up here once so that draws need not repeat it. An unsupported type
  // returns before the slot is touched, and a null texture leaves the storage null, which unbinds
  // the slot.
  Storage* st = nullptr;
  if (tex) {
    switch (tex->GetType()) {
      case D3DRTYPE_TEXTURE: st = static_cast<Texture*>(tex)->storage(); break;
      case D3DRTYPE_CUBETEXTURE: st = static_cast<CubeTexture*>(tex)->storage(); break;
      case D3DRTYPE_VOLUMETEXTURE: st = static_cast<VolumeTexture*>(tex)->storage(); break;
      default: return D3DERR_INVALIDCALL;
    }
  }
  textures_[slot] = tex;
  textureStorage_[slot] = st;
  textureDirty_ |= 1u << slot;
  return D3D_OK;
}

HRESULT Device::GetTexture(DWORD stage, IDirect3DBaseTexture9** tex) {
  Guard g(mutex);
  int slot = SamplerSlot(stage);
  if (slot < 0 || !tex) return D3DERR_INVALIDCALL;
  *tex = textures_[slot];
  // By COM rules the caller receives its own reference and must release it. An empty slot succeeds
  // with a null pointer.
  if (*tex) (*tex)->AddRef();
  return D3D_OK;
}

bool Device::applyTextures() {
  // Does two jobs: storage in every occupied slot is brought up to date at each draw, since its
  // contents can change while the binding stays the same, but only dirty slots are bound again. On
  // failure the dirty mask is kept, so the next draw binds them anew.
  GLenum* bound = boundTarget_;
  for (UINT u = 0; u < kSamplers; u++) {
    Storage* st = textureStorage_[u];
    if (st) {
      if (!st->ensureGL()) return false;
      st->syncAllGpu();
    }
    if (!(textureDirty_ & (1u << u))) continue;
    glActiveTexture(GL_TEXTURE0 + u);
    // An empty slot has no target of its own, so the one last used on that unit is chosen; binding
    // 0 there removes the old texture.
    GLenum target = st ? st->target : (bound[u] ? bound[u] : GL_TEXTURE_2D);
    // A GL unit has a binding point for each target, so a cube map would stay bound beside a new
    // 2D texture unless it is removed first.
    if (bound[u] && bound[u] != target) glBindTexture(bound[u], 0);
    glBindTexture(target, st ? st->gl : 0);
    bound[u] = target;
  }
  textureDirty_ = 0;
  return true;
}

// ---------------------------------------------------------------- shaders

bool Device::compile(ShaderObject* s) {
  // May be called for each new program that uses the shader; the work is done once. A compile
  // error sets failed, so a broken shader is compiled and logged a single time. A context that is
  // not ready leaves the flag alone, and a later call can still succeed.
  if (s->gl) return true;
  if (s->failed || !glReady()) return false;
  GLuint sh = glCreateShader(s->vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
  stats.shaderCompiles++;
  const char* text = s->source.c_str();
  glShaderSource(sh, 1, &text, nullptr);
  glCompileShader(sh);
  GLint ok = 0;
  glGetShaderiv(sh, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetShaderiv(sh, GL_INFO_LOG_LENGTH, &len);
    // At least one byte is kept so the GL call has a valid buffer. Appending through c_str() below
    // then drops the terminator that GL counts in the length.
    std::string log(len > 0 ? (size_t)len : 1, '\0');
    glGetShaderInfoLog(sh, (GLsizei)log.size(), nullptr, log.data());
    shaderLog = std::string(s->vertex ? "vertex" : "pixel") + " shader does not compile:\n" + log.c_str();
    fprintf(stderr, "%s\n", shaderLog.c_str());
    glDeleteShader(sh);
    s->failed = true;
    return false;
  }
  s->gl = sh;
  return true;
}

// Builds the full GLSL source around the caller's text, which ends at the first zero byte or at
// length, whichever comes first. The version line must stay in front, as GLSL allows only comments
// and white space before it. No GL call is made, so a syntax error in the text does not show here
// but as a failed draw.
HRESULT Device::createShader(const char* text, size_t length, bool vertex, ShaderObject* out) {
  size_t n = 0;
  while (n < length && text[n]) n++;
  std::string src = "#version 330 core\n";
  src += vertex ? "#define OE_VERTEX 1\n" : "#define OE_PIXEL 1\n";
  src += kAttributeDefines;
  // The array sizes match the limits in the constant setters and the clamps in program(). The
  // define renames the caller's main so that the epilogue can supply the real one.
  src += vertex ? "uniform vec4 VC[256];\n#define main oe_shader_main\n" : "uniform vec4 PC[224];\n";
  // Restarts the line count, so that line numbers in the compile log refer to the caller's text
  // and not to the preamble.
  src += "#line 1\n";
  src.append(text, n);
  if (vertex) src += kVertexEpilogue;
  out->source = std::move(src);
  out->vertex = vertex;
  // Compiled at the first draw that uses it: a program loads far more shaders than its first
  // frames draw with, and each compile is costly where the driver's shader cache is cold.
  return D3D_OK;
}

// The function pointer is read as zero-terminated GLSL text, not as shader bytecode. The new
// object starts with the caller's reference, which is released again if building the source fails.
HRESULT Device::CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** out) {
  Guard g(mutex);
  if (!function || !out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  VertexShader* s = new VertexShader(this);
  HRESULT hr = createShader((const char*)function, strlen((const char*)function), true, s);
  if (FAILED(hr)) {
    s->Release();
    return hr;
  }
  *out = s;
  return D3D_OK;
}

// Works as CreateVertexShader does, except that a pixel shader keeps its own main and gets no
// epilogue.
HRESULT Device::CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** out) {
  Guard g(mutex);
  if (!function || !out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  PixelShader* s = new PixelShader(this);
  HRESULT hr = createShader((const char*)function, strlen((const char*)function), false, s);
  if (FAILED(hr)) {
    s->Release();
    return hr;
  }
  *out = s;
  return D3D_OK;
}

// Only records the shader; the program for the current pair is found at the next draw by
// applyProgram. Null is accepted here, but a draw without a vertex shader fails.
HRESULT Device::SetVertexShader(IDirect3DVertexShader9* s) {
  Guard g(mutex);
  stats.vertexShaderSets++;
  vs_ = static_cast<VertexShader*>(s);
  return D3D_OK;
}

HRESULT Device::GetVertexShader(IDirect3DVertexShader9** s) {
  Guard g(mutex);
  if (!s) return D3DERR_INVALIDCALL;
  *s = vs_;
  if (vs_) vs_->AddRef();
  return D3D_OK;
}

// Null is a usable setting: program() then links a built-in white pixel shader.
HRESULT Device::SetPixelShader(IDirect3DPixelShader9* s) {
  Guard g(mutex);
  stats.pixelShaderSets++;
  ps_ = static_cast<PixelShader*>(s);
  return D3D_OK;
}

HRESULT Device::GetPixelShader(IDirect3DPixelShader9** s) {
  Guard g(mutex);
  if (!s) return D3DERR_INVALIDCALL;
  *s = ps_;
  if (ps_) ps_->AddRef();
  return D3D_OK;
}

HRESULT Device::SetVertexShaderConstantF(UINT start, const float* data, UINT count) {
  Guard g(mutex);
  // Subtracting instead of adding start and count keeps the test from wrapping for huge values.
  // Start 250 with count 6 passes and with 7 fails; start 256 passes only with count 0.
  if (!data || start > 256 || count > 256 - start) return D3DERR_INVALIDCALL;
  stats.vertexConstantCalls++;
  // A register is four floats, hence start * 4 in floats and count * 16 in bytes. Raising the
  // serial below tells each program that its copy is out of date.
  memcpy(vc_ + start * 4, data, count * 16);
  vcSerial_++;
  return D3D_OK;
}

HRESULT Device::GetVertexShaderConstantF(UINT start, float* data, UINT count) {
  Guard g(mutex);
  if (!data || start > 256 || count > 256 - start) return D3DERR_INVALIDCALL;
  memcpy(data, vc_ + start * 4, count * 16);
  return D3D_OK;
}

// Same scheme as the vertex constants, with 224 registers and a serial of its own, so changing one
// set does not cause an upload of the other.
HRESULT Device::SetPixelShaderConstantF(UINT start, const float* data, UINT count) {
  Guard g(mutex);
  if (!data || start > 224 || count > 224 - start) return D3DERR_INVALIDCALL;
  stats.pixelConstantCalls++;
  memcpy(pc_ + start * 4, data, count * 16);
  pcSerial_++;
  return D3D_OK;
}

HRESULT Device::GetPixelShaderConstantF(UINT start, float* data, UINT count) {
  Guard g(mutex);
  if (!data || start > 224 || count > 224 - start) return D3DERR_INVALIDCALL;
  memcpy(data, pc_ + start * 4, count * 16);
  return D3D_OK;
}

// Removes all traces of a shader that is going away. Cached programs are keyed by address, so an
// entry left behind could be matched by a new shader allocated at the same place. GL names are
// queued on the dead lists instead of being deleted here, because GL calls need the context's
// thread.
void Device::deleteProgramsOf(ShaderObject* shader) {
  for (auto it = programs_.begin(); it != programs_.end();) {
    if (it->first.first == shader || it->first.second == shader) {
      // current_ points into this cache, so it has to be cleared before the entry is erased. The
      // next draw then binds its program again.
      if (current_ == &it->second) current_ = nullptr;
      if (it->second.gl) deadPrograms_.push_back(it->second.gl);
      it = programs_.erase(it);
    } else {
      ++it;
    }
  }
  if (shader->gl) deadShaders_.push_back(shader->gl), shader->gl = 0;
  // Drops the device's bindings too; otherwise the next draw would use a destroyed shader.
  if (vs_ && static_cast<ShaderObject*>(vs_) == shader) vs_ = nullptr;
  if (ps_ && static_cast<ShaderObject*>(ps_) == shader) ps_ = nullptr;
  if (onOwner()) glReady();
}

Program* Device::program(VertexShader* vs, PixelShader* ps) {
  // The key uses the ShaderObject address of each shader, because a base class pointer can differ
  // from the pointer to the whole object. deleteProgramsOf compares the same addresses. A null
  // second half stands for the built-in pixel shader.
  std::pair<void*, void*> key(static_cast<ShaderObject*>(vs), ps ? static_cast<ShaderObject*>(ps) : nullptr);
  auto it = programs_.find(key);
  if (it != programs_.end()) return it->second.gl ? &it->second : nullptr;
  // The entry is added before anything is compiled. If a step below fails, it stays with no GL
  // name, and the lookup above returns null at once for later draws with this pair, without
  // compiling, linking or logging again.
  Program& p = programs_[key];
  if (!compile(vs)) return nullptr;
  GLuint fs = 0;
  if (ps) {
    if (!compile(ps)) return nullptr;
    fs = ps->gl;
  } else {
    // Without a pixel shader the pixels come out white, as an untextured fixed pipeline gives.
    if (!nullPixel_) {
      // Made once and shared by all programs that lack a pixel shader.
      const char* text = "#version 330 core\nlayout(location = 0) out vec4 oC0;\nvoid main() { oC0 = vec4(1.0); }\n";
      nullPixel_ = glCreateShader(GL_FRAGMENT_SHADER);
      glShaderSource(nullPixel_, 1, &text, nullptr);
      glCompileShader(nullPixel_);
    }
    fs = nullPixel_;
  }
  GLuint prog = glCreateProgram();
  glAttachShader(prog, vs->gl);
  glAttachShader(prog, fs);
  glLinkProgram(prog);
  GLint ok = 0;
  glGetProgramiv(prog, GL_LINK_STATUS, &ok);
  stats.programLinks++;
  if (!ok) {
    GLint len = 0;
    glGetProgramiv(prog, GL_INFO_LOG_LENGTH, &len);
    std::string log(len > 0 ? (size_t)len : 1, '\0');
    glGetProgramInfoLog(prog, (GLsizei)log.size(), nullptr, log.data());
    shaderLog = std::string("shader pair does not link:\n") + log.c_str();
    fprintf(stderr, "%s\n", shaderLog.c_str());
    glDeleteProgram(prog);
    return nullptr;
  }
  // The linked program keeps its own code. Detaching lets GL free a shader as soon as it is
  // deleted, instead of when the last program using it goes.
  glDetachShader(prog, vs->gl);
  glDetachShader(prog, fs);
  p.gl = prog;
  // glUniform1i below writes to the program in use, so it has to be bound before the sampler units
  // are set. Recording it in current_ saves applyProgram a second bind.
  glUseProgram(prog);
  current_ = &p;
  stats.programBinds++;
  char name[16];
  for (UINT i = 0; i < kSamplers; i++) {
    // Shaders name their samplers S0 to S15 and, for vertex textures, VS0 onwards; VS1 is unit 17,
    // as in SamplerSlot. The units never change, so setting them once after linking is enough.
    if (i < 16)
      snprintf(name, sizeof(name), "S%u", i);
    else
      snprintf(name, sizeof(name), "VS%u", i - 16);
    GLint loc = glGetUniformLocation(prog, name);
    if (loc >= 0) glUniform1i(loc, (GLint)i);
  }
  GLint count = 0;
  glGetProgramiv(prog, GL_ACTIVE_UNIFORMS, &count);
  for (GLint i = 0; i < count; i++) {
    char un[64];
    GLint size = 0;
    GLenum type = 0;
    glGetActiveUniform(prog, (GLuint)i, sizeof(un), nullptr, &size, &type, un);
    // An array may be listed with or without the [0]. The reported size ends at the last element
    // in use, so a shader whose highest register is VC[20] can report 21, and each upload is then
    // 336 bytes instead of 4096.
    if (!strcmp(un, "VC") || !strcmp(un, "VC[0]")) p.vcCount = std::min(size, 256);
    if (!strcmp(un, "PC") || !strcmp(un, "PC[0]")) p.pcCount = std::min(size, 224);
  }
  p.vcLoc = glGetUniformLocation(prog, "VC");
  p.pcLoc = glGetUniformLocation(prog, "PC");
  p.clipLoc = glGetUniformLocation(prog, "oe_ClipPlane");
  return &p;
}

// Finds or links the program for the bound shaders and sends the constants that changed since it
// last ran. False, for a missing vertex shader or a pair that does not build, cancels the draw.
bool Device::applyProgram() {
  if (!vs_) return false;
  Program* p = program(vs_, ps_);
  if (!p) return false;
  if (current_ != p) {
    glUseProgram(p->gl);
    current_ = p;
    stats.programBinds++;
  }
  // Uniform values belong to a program, so each remembers the serial it last received. If the
  // device is at 7, program A at 7 and program B at 5, drawing with B uploads the array and
  // drawing with A does not.
  if (p->vcLoc >= 0 && p->vcSerial != vcSerial_) glUniform4fv(p->vcLoc, p->vcCount, vc_), p->vcSerial = vcSerial_;
  if (p->pcLoc >= 0 && p->pcSerial != pcSerial_) glUniform4fv(p->pcLoc, p->pcCount, pc_), p->pcSerial = pcSerial_;
  if (p->clipLoc >= 0 && p->clipSerial != clipSerial_) {
    // A disabled plane goes to the program as zero (distance 0 keeps every vertex): some GL
    // implementations clip by a written distance even while its plane is disabled.
    float planes[6][4] = {};
    for (UINT i = 0; i < 6; i++)
      if (rs_[D3DRS_CLIPPLANEENABLE] & (1u << i)) memcpy(planes[i], clipPlanes_[i], sizeof(planes[i]));
    glUniform4fv(p->clipLoc, 6, &planes[0][0]);
    p->clipSerial = clipSerial_;
  }
  return true;
}

// ---------------------------------------------------------------- vertex input

HRESULT Device::CreateVertexDeclaration(const D3DVERTEXELEMENT9* e, IDirect3DVertexDeclaration9** out) {
  Guard g(mutex);
  if (!e || !out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  // Counts elements up to the end marker, stream 0xFF, and rejects lists that are too long. The
  // stream check matters later: applyVertexInput indexes the stream table with these numbers
  // without testing them again.
  UINT n = 0;
  while (e[n].Stream != 0xFF) {
    if (n >= MAXD3DDECLLENGTH || e[n].Stream >= kStreams || e[n].Type >= D3DDECLTYPE_UNUSED)
      return D3DERR_INVALIDCALL;
    n++;
  }
  *out = new VertexDecl(this, e, n);
  return D3D_OK;
}

// A new layout changes every attribute pointer, so the vertex input is marked for rebuilding even
// when the streams stay the same.
HRESULT Device::SetVertexDeclaration(IDirect3DVertexDeclaration9* decl) {
  Guard g(mutex);
  stats.declarationSets++;
  decl_ = static_cast<VertexDecl*>(decl);
  dirty_ |= kDirtyVertex;
  return D3D_OK;
}

HRESULT Device::GetVertexDeclaration(IDirect3DVertexDeclaration9** decl) {
  Guard g(mutex);
  if (!decl) return D3DERR_INVALIDCALL;
  *decl = decl_;
  if (decl_) decl_->AddRef();
  return D3D_OK;
}

HRESULT Device::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* vb, UINT offset, UINT stride) {
  Guard g(mutex);
  if (stream >= kStreams) return D3DERR_INVALIDCALL;
  stats.streamSourceSets++;
  // The frequency setting of the stream is left alone; it has a call of its own and outlasts a
  // change of buffer.
  Stream& s = streams_[stream];
  s.buffer = static_cast<Buffer*>(vb);
  s.offset = offset;
  s.stride = stride;
  dirty_ |= kDirtyVertex;
  return D3D_OK;
}

HRESULT Device::GetStreamSource(UINT stream, IDirect3DVertexBuffer9** vb, UINT* offset, UINT* stride) {
  Guard g(mutex);
  if (stream >= kStreams || !vb || !offset || !stride) return D3DERR_INVALIDCALL;
  const Stream& s = streams_[stream];
  *vb = s.buffer;
  // Buffer serves as both vertex and index buffer, so the cast picks the interface whose AddRef is
  // meant.
  if (s.buffer) static_cast<IDirect3DVertexBuffer9*>(s.buffer)->AddRef();
  *offset = s.offset;
  *stride = s.stride;
  return D3D_OK;
}

HRESULT Device::SetStreamSourceFreq(UINT stream, UINT setting) {
  Guard g(mutex);
  if (stream >= kStreams) return D3DERR_INVALIDCALL;
  // Holds flag bits and a count in one value. applyVertexInput reads the instance flag, and
  // drawIndexed reads the instance count from stream 0.
  streams_[stream].freq = setting;
  dirty_ |= kDirtyVertex;
  return D3D_OK;
}

// No dirty flag is needed, because drawIndexed binds the index buffer at each draw.
HRESULT Device::SetIndices(IDirect3DIndexBuffer9* ib) {
  Guard g(mutex);
  stats.indexSets++;
  indices_ = static_cast<Buffer*>(ib);
  return D3D_OK;
}

HRESULT Device::GetIndices(IDirect3DIndexBuffer9** ib) {
  Guard g(mutex);
  if (!ib) return D3DERR_INVALIDCALL;
  *ib = indices_;
  if (indices_) static_cast<IDirect3DIndexBuffer9*>(indices_)->AddRef();
  return D3D_OK;
}

// Sets up the vertex attributes from the declaration and the streams. The base vertex is not used
// for the pointers, as the indexed draw calls pass it to GL themselves. On failure the dirty flag
// stays set, so the next draw tries again.
bool Device::applyVertexInput(INT, bool instanced) {
  if (!decl_) return false;
  // Runs ahead of the dirty test, since a buffer's contents can change while declaration and
  // streams stay as they were.
  for (const D3DVERTEXELEMENT9& e : decl_->elements) {
    Buffer* b = streams_[e.Stream].buffer;
    if (b) b->syncGpu();
  }
  if (!(dirty_ & kDirtyVertex)) return true;
  uint32_t enabled = 0;
  for (const D3DVERTEXELEMENT9& e : decl_->elements) {
    int loc = AttributeLocation(e.Usage, e.UsageIndex);
    AttribFormat f;
    // Elements without a fixed location or a matching GL format are left out, and the rest of the
    // declaration still works.
    if (loc < 0 || !AttributeFormat(e.Type, &f)) continue;
    const Stream& s = streams_[e.Stream];
    // During the UP draws stream 0 has no buffer object and its data sits in upVbo_. Any other
    // used stream without a buffer makes the draw fail.
    GLuint name = s.buffer ? s.buffer->gl : (e.Stream == 0 && upStream_ ? upVbo_ : 0);
    if (!name) return false;
    // glVertexAttribPointer records the buffer bound at that moment, so the bind must come first
    // for each element. With a buffer bound, the pointer argument is a byte offset: stream offset
    // 128 plus element offset 12 gives 140.
    glBindBuffer(GL_ARRAY_BUFFER, name);
    glVertexAttribPointer((GLuint)loc, f.size, f.type, f.normalized, (GLsizei)s.stride,
                          (const void*)(uintptr_t)(s.offset + e.Offset));
    // A divisor of 1 advances the attribute once for each instance, 0 once for each vertex.
    glVertexAttribDivisor((GLuint)loc, instanced && (s.freq & D3DSTREAMSOURCE_INSTANCEDATA) ? 1 : 0);
    glEnableVertexAttribArray((GLuint)loc);
    enabled |= 1u << loc;
  }
  // Switches off locations the previous layout used and this one does not, which would otherwise
  // still read their old buffers. With old mask 1011 and new mask 0011, location 3 is disabled.
  for (UINT loc = 0; loc < 16; loc++)
    if ((enabledAttribs_ & (1u << loc)) && !(enabled & (1u << loc))) glDisableVertexAttribArray(loc);
  enabledAttribs_ = enabled;
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  dirty_ &= ~kDirtyVertex;
  return true;
}

HRESULT Device::prepareDraw(bool instanced, INT baseVertex) {
  if (!glReady()) return D3DERR_INVALIDCALL;
  // Textures are made at their first use, a target among them cleared then: before anything
  // of the draw is bound.
  for (Storage* st : textureStorage_)
    if (st) st->ensureGL();
  // The attribute setup and the index buffer binding are stored in the vertex array object, so it
  // must be bound before either is touched.
  glBindVertexArray(vao_);
  if (!applyTargets()) return D3DERR_INVALIDCALL;
  applyStates();
  applySamplers();
  // The calls stop at the first failure. States applied up to then stay valid, as each step clears
  // its own dirty marks.
  if (!applyTextures() || !applyProgram() || !applyVertexInput(baseVertex, instanced)) return D3DERR_INVALIDCALL;
  return D3D_OK;
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT count) {
  Guard g(mutex);
  // A zero count or an unknown type is refused before any GL work. Targets are marked and
  // statistics raised only after the draw was issued.
  UINT n = VertexCount(type, count);
  if (!n) return D3DERR_INVALIDCALL;
  HRESULT hr = prepareDraw(false, 0);
  if (FAILED(hr)) return hr;
  glDrawArrays(GlPrimitive(type), (GLint)start, (GLsizei)n);
  markTargetsWritten();
  stats.draws++;
  stats.primitives += count;
  return D3D_OK;
}

HRESULT Device::drawIndexed(D3DPRIMITIVETYPE type, INT baseVertex, UINT, UINT startIndex, UINT count, Buffer* ib,
                            UINT indexSize) {
  UINT n = VertexCount(type, count);
  if (!n || !ib) return D3DERR_INVALIDCALL;
  // Done in 64 bits so large values cannot wrap. Ten listed triangles from index 6 with 16-bit
  // indices need (6 + 30) * 2 = 72 bytes in the buffer.
  if ((uint64_t)(startIndex + (uint64_t)n) * indexSize > ib->cpu.size()) return D3DERR_INVALIDCALL;
  // Stream 0 carries both the instancing flag and, in its low 30 bits, the number of instances:
  // 0x40000064 means 100.
  bool instanced = (streams_[0].freq & D3DSTREAMSOURCE_INDEXEDDATA) != 0;
  UINT instances = instanced ? streams_[0].freq & 0x3FFFFFFF : 1;
  HRESULT hr = prepareDraw(instanced, baseVertex);
  if (FAILED(hr)) return hr;
  GLuint name = ib->gl;
  // The temporary record of DrawIndexedPrimitiveUP supplies just size and format; its indices were
  // uploaded to upIbo_.
  if (ib == upIndexBuffer_) name = upIbo_;
  // Must follow prepareDraw, as the binding is stored in the vertex array object bound there.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
  GLenum t = indexSize == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
  const void* offset = (const void*)(uintptr_t)(startIndex * indexSize);
  if (instanced)
    glDrawElementsInstancedBaseVertex(GlPrimitive(type), (GLsizei)n, t, offset, (GLsizei)instances, baseVertex);
  else
    glDrawElementsBaseVertex(GlPrimitive(type), (GLsizei)n, t, offset, baseVertex);
  markTargetsWritten();
  stats.draws++;
  stats.primitives += (uint64_t)count * instances;
  return D3D_OK;
}

HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT minIndex, UINT numVertices,
                                     UINT startIndex, UINT count) {
  Guard g(mutex);
  if (!indices_) return D3DERR_INVALIDCALL;
  // Changed index data has to reach GL before the draw reads it. The vertex buffers get the same
  // treatment in applyVertexInput.
  if (glReady()) indices_->syncGpu();
  return drawIndexed(type, baseVertex, numVertices, startIndex, count, indices_,
                     indices_->format == D3DFMT_INDEX16 ? 2 : 4);
}

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* vertices, UINT stride) {
  Guard g(mutex);
  UINT n = VertexCount(type, count);
  if (!n || !vertices || !stride || !glReady()) return D3DERR_INVALIDCALL;
  // The caller's vertices are copied into a buffer kept for this purpose, as core profile GL
  // cannot draw from client memory. glBufferData replaces the whole store, so data still used by
  // an earlier draw is not disturbed.
  glBindBuffer(GL_ARRAY_BUFFER, upVbo_);
  glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)n * stride, vertices, GL_STREAM_DRAW);
  stats.bufferUploads++;
  stats.uploadBytes += (uint64_t)n * stride;
  // The null buffer together with upStream_ is what makes applyVertexInput pick upVbo_ for stream
  // 0. The reset further down runs on failure as well, so the flag does not leak into later draws.
  streams_[0] = Stream{nullptr, 0, stride, 1};
  upStream_ = true;
  dirty_ |= kDirtyVertex;
  HRESULT hr = prepareDraw(false, 0);
  if (SUCCEEDED(hr)) {
    glDrawArrays(GlPrimitive(type), 0, (GLsizei)n);
    markTargetsWritten();
    stats.draws++;
    stats.primitives += count;
  }
  // As in Direct3D, stream 0 is unset afterwards.
  upStream_ = false;
  streams_[0] = Stream{};
  dirty_ |= kDirtyVertex;
  return hr;
}

HRESULT Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT count,
                                       const void* indices, D3DFORMAT format, const void* vertices, UINT stride) {
  Guard g(mutex);
  UINT n = VertexCount(type, count);
  UINT size = format == D3DFMT_INDEX16 ? 2 : format == D3DFMT_INDEX32 ? 4 : 0;
  if (!n || !indices || !vertices || !stride || !size || !glReady()) return D3DERR_INVALIDCALL;
  // Indices count from the start of the vertex array and not from minIndex, so the unused leading
  // vertices are uploaded too: minIndex 10, 20 vertices and stride 16 make 480 bytes.
  size_t vbytes = (size_t)(minIndex + numVertices) * stride;
  glBindBuffer(GL_ARRAY_BUFFER, upVbo_);
  glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)vbytes, vertices, GL_STREAM_DRAW);
  // Uploading through the copy target leaves the index binding of whichever vertex array object is
  // bound unchanged.
  glBindBuffer(GL_COPY_WRITE_BUFFER, upIbo_);
  glBufferData(GL_COPY_WRITE_BUFFER, (GLsizeiptr)n * size, indices, GL_STREAM_DRAW);
  glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
  stats.bufferUploads += 2;
  stats.uploadBytes += vbytes + (uint64_t)n * size;
  streams_[0] = Stream{nullptr, 0, stride, 1};
  upStream_ = true;
  dirty_ |= kDirtyVertex;
  // A temporary index record: only its size and format are read.
  Buffer* ib = new Buffer(this, true, n * size, 0, format, D3DPOOL_SYSTEMMEM);
  // Lets drawIndexed recognise the record. It is cleared again before the release below, so no
  // pointer to a freed object remains.
  upIndexBuffer_ = ib;
  HRESULT hr = drawIndexed(type, 0, numVertices, 0, count, ib, size);
  upIndexBuffer_ = nullptr;
  static_cast<IDirect3DIndexBuffer9*>(ib)->Release();
  upStream_ = false;
  streams_[0] = Stream{};
  // The bound index buffer is unset along with stream 0, so the caller must set both again before
  // its next ordinary indexed draw.
  indices_ = nullptr;
  dirty_ |= kDirtyVertex;
  return hr;
}

}  // namespace d3d9gl

// Creates a vertex shader from text with an explicit length, so the text needs no terminator. The
// device must be one made by this implementation, as it is downcast without a check. The device
// lock is taken before the shader object is made, as in the interface methods.
HRESULT D3D9GlCreateVertexShader(IDirect3DDevice9* device, const char* text, size_t length,
                                 IDirect3DVertexShader9** out) {
  if (!device || !text || !out) return D3DERR_INVALIDCALL;
  d3d9gl::Device* d = static_cast<d3d9gl::Device*>(device);
  std::lock_guard<std::recursive_mutex> g(d->mutex);
  d3d9gl::VertexShader* s = new d3d9gl::VertexShader(d);
  HRESULT hr = d->createShader(text, length, true, s);
  if (FAILED(hr)) {
    s->Release();
    *out = nullptr;
    return hr;
  }
  *out = s;
  return D3D_OK;
}

// The pixel shader counterpart, with the same rules. Success means only that the source was
// stored; compile errors appear in shaderLog after the first draw that uses it.
HRESULT D3D9GlCreatePixelShader(IDirect3DDevice9* device, const char* text, size_t length,
                                IDirect3DPixelShader9** out) {
  if (!device || !text || !out) return D3DERR_INVALIDCALL;
  d3d9gl::Device* d = static_cast<d3d9gl::Device*>(device);
  std::lock_guard<std::recursive_mutex> g(d->mutex);
  d3d9gl::PixelShader* s = new d3d9gl::PixelShader(d);
  HRESULT hr = d->createShader(text, length, false, s);
  if (FAILED(hr)) {
    s->Release();
    *out = nullptr;
    return hr;
  }
  *out = s;
  return D3D_OK;
}
