// DDS and the other image files of the D3DX-shaped loaders: the header, a texture with the
// file's levels in its own format and in another, and a surface.
#include "engine/app/display.h"
#include "fuzz/support/target.h"
#include "platform/d3dx/d3dx9.h"

FUZZ_TARGET(data, size) {
  if (!OEFuzz::Device() || !size) return;
  OE::DisplayLocker locker;
  IDirect3DDevice9* dev = OE::D3DDevice;
  D3DXIMAGE_INFO info{};
  if (FAILED(D3DXGetImageInfoFromFileInMemory(data, UINT(size), &info))) return;
  // Past 4096 x 4096 pixels (a run-length or sparse file can claim that in a few hundred bytes)
  // the textures are tens of seconds of legitimate work on the software device under the
  // sanitizers; such files are read for their header only, like the surface below.
  if (static_cast<unsigned long long>(info.Width) * info.Height > 4096ull * 4096ull) return;
  for (D3DFORMAT format : {D3DFMT_UNKNOWN, D3DFMT_A8R8G8B8, D3DFMT_DXT5}) {
    IDirect3DTexture9* tex = nullptr;
    if (SUCCEEDED(D3DXCreateTextureFromFileInMemoryEx(dev, data, UINT(size), D3DX_DEFAULT_NONPOW2,
                                                      D3DX_DEFAULT_NONPOW2, D3DX_FROM_FILE, 0, format,
                                                      D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_DEFAULT, 0, nullptr,
                                                      nullptr, &tex)))
      tex->Release();
  }
  IDirect3DSurface9* s = nullptr;
  if (info.Width <= 4096 && info.Height <= 4096 &&
      SUCCEEDED(dev->CreateOffscreenPlainSurface(info.Width, info.Height, D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH, &s,
                                                 nullptr))) {
    D3DXLoadSurfaceFromFileInMemory(s, nullptr, nullptr, data, UINT(size), nullptr, D3DX_FILTER_NONE, 0, nullptr);
    s->Release();
  }
}
