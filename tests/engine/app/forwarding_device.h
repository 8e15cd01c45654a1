// A device that passes every call to a real one, for tests that watch or refuse calls.
#pragma once

#include "platform/d3d9/d3d9.h"

// Implements the device interface by handing each call, with its arguments and result unchanged,
// to one real device. A test derives from it and overrides just the calls it wants to record,
// alter or refuse; the rest keep working. The only state is the pointer to the real device, so
// what a getter reports is what the real device holds, not what a caller asked of an override.
// Resources pass through unwrapped, and no method here calls another, so an override affects its
// own entry point alone.
struct ForwardingDevice : IDirect3DDevice9 {
  // Borrowed: no reference is added here and none is dropped at destruction, so the real device
  // must outlive the calls made through this object. It is public, which lets a test take the real
  // device back and install it again before tearing the display down.
  IDirect3DDevice9* real;

  explicit ForwardingDevice(IDirect3DDevice9* device) : real(device) {}
  // The count belongs to the real device. This object has no count of its own, so a Release that
  // returns zero has ended the real device but not the wrapper, whose owner must still destroy it
  // and must not call through it again.
  UINT AddRef() override { return real->AddRef(); }
  UINT Release() override { return real->Release(); }
  HRESULT TestCooperativeLevel() override { return real->TestCooperativeLevel(); }
  HRESULT GetDeviceCaps(D3DCAPS9* caps) override { return real->GetDeviceCaps(caps); }
  HRESULT GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) override {
    return real->GetDisplayMode(swapChain, mode);
  }
  // The parameters are passed as the caller's own structure, not a copy, so anything the real
  // device writes back into it reaches the caller.
  HRESULT Reset(D3DPRESENT_PARAMETERS* params) override { return real->Reset(params); }
  HRESULT Present(const RECT* src, const RECT* dest, HWND window, const void* dirtyRegion) override {
    return real->Present(src, dest, window, dirtyRegion);
  }
  HRESULT GetBackBuffer(UINT swapChain, UINT index, DWORD type, IDirect3DSurface9** surface) override {
    // The surface is the real device's own object. Getters like this one follow the COM rule that
    // the caller receives a reference and must release it; an override that substitutes a surface
    // has to keep that rule.
    return real->GetBackBuffer(swapChain, index, type, surface);
  }
  // With no return value, an override can record or drop this call but can't report a failure to
  // the caller.
  void SetGammaRamp(UINT swapChain, DWORD flags, const D3DGAMMARAMP* ramp) override {
    real->SetGammaRamp(swapChain, flags, ramp);
  }
  void GetGammaRamp(UINT swapChain, D3DGAMMARAMP* ramp) override { real->GetGammaRamp(swapChain, ramp); }
  // The real device fills the output pointer. An override that refuses the creation without
  // forwarding must return a failing code and set the output itself, or the caller is left with
  // whatever the pointer held before.
  HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                        IDirect3DTexture9** texture, HANDLE* shared) override {
    return real->CreateTexture(width, height, levels, usage, format, pool, texture, shared);
  }
  HRESULT CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels, DWORD usage, D3DFORMAT format,
                              D3DPOOL pool, IDirect3DVolumeTexture9** texture, HANDLE* shared) override {
    return real->CreateVolumeTexture(width, height, depth, levels, usage, format, pool, texture, shared);
  }
  HRESULT CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                            IDirect3DCubeTexture9** texture, HANDLE* shared) override {
    return real->CreateCubeTexture(edge, levels, usage, format, pool, texture, shared);
  }
  // Locking is a method of the returned buffer, not of the device, so those calls don't come back
  // through here. A test that wants to watch or refuse locks has to step in at creation and hand
  // out a buffer of its own.
  HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
                             HANDLE* shared) override {
    return real->CreateVertexBuffer(length, usage, fvf, pool, buffer, shared);
  }
  HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DIndexBuffer9** buffer,
                            HANDLE* shared) override {
    return real->CreateIndexBuffer(length, usage, format, pool, buffer, shared);
  }
  HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample, DWORD quality,
                             BOOL lockable, IDirect3DSurface9** surface, HANDLE* shared) override {
    return real->CreateRenderTarget(width, height, format, multiSample, quality, lockable, surface, shared);
  }
  HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                    DWORD quality, BOOL discard, IDirect3DSurface9** surface, HANDLE* shared) override {
    return real->CreateDepthStencilSurface(width, height, format, multiSample, quality, discard, surface, shared);
  }
  HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DSurface9** surface, HANDLE* shared) override {
    return real->CreateOffscreenPlainSurface(width, height, format, pool, surface, shared);
  }
  HRESULT UpdateSurface(IDirect3DSurface9* src, const RECT* srcRect, IDirect3DSurface9* dest,
                        const POINT* destPoint) override {
    return real->UpdateSurface(src, srcRect, dest, destPoint);
  }
  // Both surfaces go to the real device as they are. If an override elsewhere hands out wrapped
  // surfaces, the calls that take surfaces must unwrap them first, because the real device expects
  // objects it made itself.
  HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* dest) override {
    return real->GetRenderTargetData(renderTarget, dest);
  }
  HRESULT StretchRect(IDirect3DSurface9* src, const RECT* srcRect, IDirect3DSurface9* dest, const RECT* destRect,
                      D3DTEXTUREFILTERTYPE filter) override {
    return real->StretchRect(src, srcRect, dest, destRect, filter);
  }
  HRESULT ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR color) override {
    return real->ColorFill(surface, rect, color);
  }
  // The index selects one of several targets, so an override that follows the current target has
  // to look at it: a call for index 1 leaves target 0 bound.
  HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) override {
    return real->SetRenderTarget(index, surface);
  }
  HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** surface) override {
    return real->GetRenderTarget(index, surface);
  }
  HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) override { return real->SetDepthStencilSurface(surface); }
  HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface) override { return real->GetDepthStencilSurface(surface); }
  // Begin and end are forwarded without counting, so pairing them stays the caller's duty.
  HRESULT BeginScene() override { return real->BeginScene(); }
  HRESULT EndScene() override { return real->EndScene(); }
  HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override {
    return real->Clear(count, rects, flags, color, z, stencil);
  }
  HRESULT SetViewport(const D3DVIEWPORT9* viewport) override { return real->SetViewport(viewport); }
  HRESULT GetViewport(D3DVIEWPORT9* viewport) override { return real->GetViewport(viewport); }
  HRESULT SetClipPlane(DWORD index, const float* plane) override { return real->SetClipPlane(index, plane); }
  HRESULT GetClipPlane(DWORD index, float* plane) override { return real->GetClipPlane(index, plane); }
  // Values travel as raw 32-bit words, whatever the state means. If an override swallows a set,
  // the matching getter still reads the real device and returns the earlier value, so a test that
  // fakes states must override both.
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override { return real->SetRenderState(state, value); }
  HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override { return real->GetRenderState(state, value); }
  HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) override { return real->GetTexture(stage, texture); }
  // Null is a normal argument here and unbinds the stage, so an override that inspects the texture
  // must check for it before use.
  HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override { return real->SetTexture(stage, texture); }
  HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override {
    return real->GetSamplerState(sampler, type, value);
  }
  HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override {
    return real->SetSamplerState(sampler, type, value);
  }
  HRESULT SetScissorRect(const RECT* rect) override { return real->SetScissorRect(rect); }
  HRESULT GetScissorRect(RECT* rect) override { return real->GetScissorRect(rect); }
  // The four draw methods reach the real device separately. A test that counts or blocks draws
  // must override all four, or draws made another way slip past it. The count is in primitives,
  // not vertices: two triangles of a list are 2 here and 6 vertices.
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override {
    return real->DrawPrimitive(type, startVertex, primitiveCount);
  }
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT minIndex, UINT numVertices, UINT startIndex,
                               UINT primitiveCount) override {
    return real->DrawIndexedPrimitive(type, baseVertex, minIndex, numVertices, startIndex, primitiveCount);
  }
  // The vertices come from the caller's memory instead of a bound buffer, so an override that
  // wants to keep them must copy them during the call.
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride) override {
    return real->DrawPrimitiveUP(type, primitiveCount, vertices, stride);
  }
  HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT primitiveCount,
                                 const void* indices, D3DFORMAT indexFormat, const void* vertices,
                                 UINT stride) override {
    return real->DrawIndexedPrimitiveUP(type, minIndex, numVertices, primitiveCount, indices, indexFormat, vertices,
                                        stride);
  }
  // No element count is passed: the array is ended by the D3DDECL_END entry, and an override that
  // walks it must stop there.
  HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** decl) override {
    return real->CreateVertexDeclaration(elements, decl);
  }
  HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* decl) override { return real->SetVertexDeclaration(decl); }
  HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9** decl) override { return real->GetVertexDeclaration(decl); }
  HRESULT CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader) override {
    return real->CreateVertexShader(function, shader);
  }
  HRESULT SetVertexShader(IDirect3DVertexShader9* shader) override { return real->SetVertexShader(shader); }
  HRESULT GetVertexShader(IDirect3DVertexShader9** shader) override { return real->GetVertexShader(shader); }
  // The count is in registers of four floats, so a count of 3 reads 12 floats from the data. An
  // override that copies the constants must size its copy that way.
  HRESULT SetVertexShaderConstantF(UINT start, const float* data, UINT count) override {
    return real->SetVertexShaderConstantF(start, data, count);
  }
  HRESULT GetVertexShaderConstantF(UINT start, float* data, UINT count) override {
    return real->GetVertexShaderConstantF(start, data, count);
  }
  HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) override {
    return real->SetStreamSource(stream, buffer, offset, stride);
  }
  HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset, UINT* stride) override {
    return real->GetStreamSource(stream, buffer, offset, stride);
  }
  HRESULT SetStreamSourceFreq(UINT stream, UINT setting) override { return real->SetStreamSourceFreq(stream, setting); }
  HRESULT SetIndices(IDirect3DIndexBuffer9* indices) override { return real->SetIndices(indices); }
  HRESULT GetIndices(IDirect3DIndexBuffer9** indices) override { return real->GetIndices(indices); }
  HRESULT CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader) override {
    return real->CreatePixelShader(function, shader);
  }
  HRESULT SetPixelShader(IDirect3DPixelShader9* shader) override { return real->SetPixelShader(shader); }
  HRESULT GetPixelShader(IDirect3DPixelShader9** shader) override { return real->GetPixelShader(shader); }
  HRESULT SetPixelShaderConstantF(UINT start, const float* data, UINT count) override {
    return real->SetPixelShaderConstantF(start, data, count);
  }
  HRESULT GetPixelShaderConstantF(UINT start, float* data, UINT count) override {
    return real->GetPixelShaderConstantF(start, data, count);
  }
};
