#pragma once

// Shadows of the frame's lights: the shadow-map atlas of 2 x 3 tiles (a cube on shader
// model 2) with the directional light's splits, the point lights' six views and the cone's
// one, the screen-space collect passes and their blur, and shadow volumes in the stencil
// buffer.

#include "engine/core/types.h"
#include "engine/mesh/mesh_render.h"
#include "engine/math/matrix.h"
#include "engine/math/rect.h"
#include "engine/math/vec.h"

namespace OE {

// Flags of DrawShadowView.
enum : UInt {
  SHADOW_VIEW_CULL = 1,    // skipped when its frustum misses the camera's
  SHADOW_VIEW_CLOUDS = 2,  // the cloud-shadow map too
};

// The slot (tile) of each directional split.
extern const Byte ShadowSplitSlot[6];
// Maps a light's projected coordinates into one tile of the atlas: diagonal (0.25, -1/6, 1, 1)
// and the translation of the tile last chosen.
extern Matrix4 ShadowAtlasMatrix;
// The cloud-shadow letter of the last directional shadow.
extern Bool ShadowCloudLetter;

// The atlas matrix's diagonal (the renderer's create step).
void InitShadowAtlas();
// The atlas translation of a slot: x 0.25 for even slots, 0.75 for odd; y (slot >> 1) / 3 + 1/6.
void SetShadowAtlasSlot(Int slot);
// The pixel rectangle of a slot in an atlas of tiles size pixels wide.
RectI ShadowTileRect(Int slot, Int size);

// Where split boundary i of n lies as a fraction of the shadow range: 0 and 1 at the ends,
// between them the display's custom split function or Lerp(0.035 t, t^2.3, t), t = i / n.
float ShadowSplitFrac(Int i, Int n);

// The camera matrix with its position made relative to the light's.
void ShadowViewMatrix(Matrix& dest, const Matrix& cam, const Vec& lightPos);

// Draws the shadow casters into one tile (a cube face on shader model 2) from the light
// camera; false when the tile was skipped (SHADOW_VIEW_CULL).
Bool DrawShadowView(Int slot, Matrix lightCam, UInt flags, float from, float range, const Vec2& fov, Int mode);

// Blurs the screen-space shadow image over the rectangle (null: the whole screen).
void ShadowBlur(const Rect* rect);

// The shadow-volume mode for the current light, the light vector in camera space.
void DrawShadowVolumes(const Vec& lightVec);

// A caster's shadow volume: every triangle with its own corners and its normal, and every
// edge two triangles share as a quad of no area between their corners, which the extrusion
// techniques ("ShdsDir", "ShdsPnt") open into the volume's sides where one triangle faces the
// light and the other turns away. The render callback draws it in the shadow-volume mode.
struct ShadowVolume {
  MeshRender render;

  // From the base's triangles and quads (corners at the same position are one); false when
  // it has none.
  Bool create(const MeshBase& base);
  void del();
  // Counts the volume into the stencil (render mode 11 only).
  void draw(const Matrix& matrix);
};

}  // namespace OE
