// The .X reader's animation controller against the sample package's animated files.

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/d3dx/d3dx9.h"
#include "tests/engine/import/import_fixture.h"
#include "tests/engine/import/samples.h"

// The reader's rotation keys: the package's animated files whose first keys repeat their
// frames' matrices give those matrices back when the animation is at its first keys.
TEST(XReader, FirstKeysReproduceTheFrames) {
  REQUIRE_SAMPLES();
  // The loader builds the hierarchy through these callbacks and D3DXFrameDestroy takes it apart
  // through them, so each pair must match: strdup with free, new with delete.
  struct Alloc : ID3DXAllocateHierarchy {
    HRESULT CreateFrame(const char* n, D3DXFRAME** f) override {
      *f = new D3DXFRAME{};
      if (n) (*f)->Name = strdup(n);
      return 0;
    }
    HRESULT CreateMeshContainer(const char*, const D3DXMESHDATA*, const D3DXMATERIAL*, const D3DXEFFECTINSTANCE*, DWORD,
                                const DWORD*, ID3DXSkinInfo*, D3DXMESHCONTAINER** c) override {
      *c = new D3DXMESHCONTAINER{};
      return 0;
    }
    HRESULT DestroyFrame(D3DXFRAME* f) override {
      free(f->Name);
      delete f;
      return 0;
    }
    HRESULT DestroyMeshContainer(D3DXMESHCONTAINER* c) override {
      delete c;
      return 0;
    }
  } alloc;
  int files = 0;
  for (const std::string& path : SampleFiles("x")) {
    if (path.find("anim_test") == std::string::npos && path.find("BCN_Epileptic") == std::string::npos) continue;
    SCOPED_TRACE(path);
    files++;
    OE::Str n = EngineName(path);
    D3DXFRAME* root = nullptr;
    ID3DXAnimationController* c = nullptr;
    ASSERT_TRUE(SUCCEEDED(D3DXLoadMeshHierarchyFromXW(n.data, 0, nullptr, &alloc, nullptr, &root, &c)) && c);
    // The matrices are copied because advancing the controller writes to these same frames;
    // without a copy each frame would be compared with itself.
    std::vector<std::pair<D3DXFRAME*, D3DXMATRIX>> loaded;
    std::vector<D3DXFRAME*> stack = {root};
    while (!stack.empty()) {
      D3DXFRAME* f = stack.back();
      stack.pop_back();
      loaded.push_back({f, f->TransformationMatrix});
      if (f->pFrameSibling) stack.push_back(f->pFrameSibling);
      if (f->pFrameFirstChild) stack.push_back(f->pFrameFirstChild);
    }
    ID3DXAnimationSet* set = nullptr;
    ASSERT_TRUE(SUCCEEDED(c->GetAnimationSet(0, &set)));
    auto* keyed = dynamic_cast<ID3DXKeyframedAnimationSet*>(set);
    ASSERT_TRUE(keyed);
    D3DXKEY_QUATERNION k{};
    keyed->GetRotationKey(0, 0, &k);
    // Key times are in ticks and track positions in seconds: a key at tick 2400 with 4800 ticks
    // per second lies at 0.5 s.
    c->SetTrackPosition(0, k.Time / keyed->GetSourceTicksPerSecond());
    // A zero step applies the pose at the position just set without moving past it.
    c->AdvanceTime(0, nullptr);
    int targets = 0;
    for (auto& [f, m] : loaded) {
      bool animated = false;
      for (UINT a = 0; a < keyed->GetNumAnimations(); a++) {
        const char* t = nullptr;
        keyed->GetAnimationNameByIndex(a, &t);
        // Animations are tied to frames by name, so an unnamed frame never counts as animated.
        animated |= f->Name && t && !std::strcmp(f->Name, t);
      }
      if (!animated) continue;
      targets++;
      // All four rows are compared, including the translation in the last one, but only the first
      // three columns, as the fourth is constant in an affine matrix.
      for (int r = 0; r < 4; r++)
        for (int j = 0; j < 3; j++) EXPECT_NEAR(f->TransformationMatrix.m[r][j], m.m[r][j], 2e-3f) << f->Name;
    }
    // Without this, a file whose names matched no frame would pass with nothing compared.
    EXPECT_GT(targets, 2);
    set->Release();
    c->Release();
    D3DXFrameDestroy(root, &alloc);
  }
  // Exactly two samples must match the name filter, so a missing one fails the test instead of
  // being skipped.
  EXPECT_EQ(files, 2);
}
