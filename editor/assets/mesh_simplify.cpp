/*
 * Simplifies a mesh on a worker thread again and again while the window is open, and shows each
 * result with its size. update() and the worker share source, work and the tolerances without a
 * lock: update() touches them only while no run is in progress, then collects the result, prepares
 * the next source and starts the thread again.
 */
#include "editor/assets/mesh_simplify.h"

#include <cmath>

#include "editor/assets/model_editor.h"
#include "engine/app/display.h"
#include "engine/core/chars.h"
#include "engine/core/number_text.h"
#include "engine/math/scalar.h"

namespace OE {
namespace Edit {

// The worker uses the meshes of this object, so it has to be stopped before they are destroyed.
MeshSimplifyClass::~MeshSimplifyClass() { thread.shutdown(-1); }

void MeshSimplifyClass::del() {
  thread.shutdown(-1);
  ClosableWindow::del();
}

void MeshSimplifyClass::hide() {
  thread.shutdown(-1);
  // Discards a run that nobody has collected, so that it does not appear when the window is shown
  // again.
  ready = 0;
  ClosableWindow::hide();
}

void MeshSimplifyClass::show() {
  if (hidden) shown.del();
  ClosableWindow::show();
}

Bool MeshSimplifyClass::worker(Thread&) {
  MeshSimplifyClass& s = MeshSimplify;
  // Set before the work is done, which is fine only because update() looks at it after finding the
  // thread stopped.
  s.ready = 1;
  s.source.simplify(s.normalCos, s.posDistance, s.normalDistance, &s.work);
  {
    DisplayLocker locker;
    s.work.setRender(false);
  }
  return false;
}

void MeshSimplifyClass::update(const GuiCtx& ctx) {
  ClosableWindow::update(ctx);
  if (hidden) return;
  for (Int i = props.count - 1; i >= 0; i--)
    if (Equal(props[i].label.text.data, u"Show")) showResult = props[i].asBool();

  // A run in progress: its source, result and tolerances stay the worker's.
  if (thread.handle && thread.running) return;

  if (ready) {
    // Exchanges the meshes instead of copying; the previous result becomes the next run's target.
    // The texts are set before the rows are read below, so they show the tolerances this result
    // was made with.
    work.swap(shown);
    texts[2].set(FormatReal(normalCos, 3, 0));
    texts[3].set(FormatReal(posDistance, 3, 0));
    texts[4].set(FormatReal(normalDistance, 3, 0));
    const Int all = source.vtxs() + source.faces();
    // With 600 vertices and 400 faces reduced to 150 and 100, this gives 250 * 100 / 1000 = 25%.
    // An empty source counts as 100%.
    const Int percent = all ? Round(float(double(shown.vtxs() + shown.faces()) * 100 / all)) : 100;
    texts[5].set(Str() + percent + u"%");
    ready = 0;
  }

  for (Int i = props.count - 1; i >= 0; i--) {
    Property& p = props[i];
    const Char* name = p.label.text.data;
    if (Equal(name, u"Normal Distance"))
      normalDistance = float(p.asReal());
    else if (Equal(name, u"Normal Cos"))
      normalCos = float(p.asReal());
    else if (Equal(name, u"Pos Distance"))
      posDistance = float(p.asReal());
  }

  // The next run's source: the selected part, or the whole LOD 0.
  Mesh& mesh = ModelEditor.mesh;
  sourcePart = ModelEditor.part;
  sourceParts = mesh.parts.count;
  // An index outside the mesh, such as -1 or one left from a larger mesh, selects all parts.
  if (sourcePart < 0 || sourcePart >= mesh.parts.count) {
    source.create(mesh.parts.count);
    for (Int i = 0; i < mesh.parts.count; i++) source.parts[i].create(mesh.parts[i]);
    source.dist = mesh.dist;
    sourceVtxs = source.vtxs();
    sourceFaces = source.faces();
  } else {
    const MeshPart& part = mesh.parts[sourcePart];
    source.del();
    source.addPart().create(part);
    sourceVtxs = part.base.vtxs;
    sourceFaces = part.base.tris + part.base.quads;
    sourceMaterial = part.materials[0];
    sourceName = part.name;
  }
  thread.start(worker, 0, 0, 0, nullptr, false);
}

}  // namespace Edit
}  // namespace OE
