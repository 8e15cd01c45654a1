#pragma once

// The mesh simplification window: a live preview of the model editor's selected part (or of
// LOD 0) simplified with three tolerances on a worker thread; each finished run is shown and
// the next one starts with the current tolerances and selection.

#include "engine/core/thread.h"
#include "engine/graphics/material.h"
#include "engine/gui/button.h"
#include "engine/gui/edit_widgets.h"
#include "engine/gui/property.h"
#include "engine/gui/text.h"
#include "engine/mesh/mesh.h"

namespace OE {
namespace Edit {

struct MeshSimplifyClass : ClosableWindow {
  Memb<Property> props{32};
  Text texts[6];  // two labels, normal cos, position distance, normal distance, size percentage
  Button button;
  Int sourcePart = -1, sourceParts = 0, sourceVtxs = 0, sourceFaces = 0;
  MaterialPtr sourceMaterial;
  NarrowStr sourceName;
  Thread thread;
  Byte showResult = 0;  // the "Show" row
  std::atomic<Byte> ready{0};
  float normalCos = 0, posDistance = 0, normalDistance = 0;
  MeshLod source, work, shown;

  ~MeshSimplifyClass() override;

  void del() override;
  void hide() override;
  void show() override;
  void update(const GuiCtx& ctx) override;

  // The worker: one simplification of source into work with its render data.
  static Bool worker(Thread& thread);
};
extern MeshSimplifyClass MeshSimplify;

}  // namespace Edit
}  // namespace OE
