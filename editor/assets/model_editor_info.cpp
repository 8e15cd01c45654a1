// The model snapshot, and the information text over the model editor's views.

#include <cmath>

#include "editor/frame/editor_mode.h"
#include "editor/assets/material_editor.h"
#include "editor/assets/model_tools.h"
#include "editor/assets/particle_editor.h"
#include "editor/assets/model_editor.h"
#include "editor/assets/model_snapshot.h"
#include "engine/app/display.h"
#include "engine/render/camera.h"

namespace OE {
namespace Edit {

// Overwrites the one snapshot held, so callers take it just before they change the model. The mesh
// is copied with all its components; mesh2 and the destructible are not included.
void ModelSnapshotClass::take() {
  const ModelEditorClass& e = ModelEditor;
  taken = 1;
  mesh.create(e.mesh, MESH_ALL);
  skeleton = e.skeleton;
  animation = e.animation;
  if (MaterialEditor.edited)
    material = *MaterialEditor.edited;
  else
    material.reset();
  phys = e.phys;
  particles = e.particles;
}

namespace {

const Char Quote = u'"';

// The vertex, triangle and quad counts: "V vtxs, T tris, Q quads".
Str Counts(Int vtxs, Int tris, Int quads) {
  // The empty Str in front makes each + append text; an integer added straight to a literal would
  // be pointer arithmetic.
  return Str() + vtxs + u" vtxs, " + tris + u" tris, " + quads + u" quads";
}

Str Quoted(const Char8* name) { return Str() + Quote + name + Quote; }
// Accepts null, which MaterialName returns for an empty material slot, and gives a pair of quotes
// with nothing between them.
Str Quoted(const Char* name) { return Str() + Quote + (name ? name : u"") + Quote; }

// The name of a material in the material cache, empty when it holds none.
const Char* MaterialName(const MaterialPtr& m) { return m.material ? MaterialCache.name(m.material) : nullptr; }

// Appends word after a space.
void Word(Str& line, const Char* word) {
  line.space();
  line += word;
}

// A box from (0, 0, 0) to (2, 4, 6) has its center at (1, 2, 3) and the size (2, 4, 6).
void BoxLines(std::vector<Str>& out, const Box& b) {
  out.push_back(Str(u"min     (") + Str() + b.min + u")");
  out.push_back(Str(u"max    (") + Str() + b.max + u")");
  out.push_back(Str(u"center (") + Str() + ((b.min + b.max) / 2) + u")");
  out.push_back(Str(u"size    (") + Str() + (b.max - b.min) + u")");
}

}  // namespace

void ModelEditorClass::infoText(ModelInfoText& out) const {
  // Starts from an empty result, so nothing of an earlier call remains and a mode that sets no
  // field leaves the screen without text.
  out = ModelInfoText();
  switch (mode) {
    case 0: {
      const Int tool = meshTool();
      if (tool == 8) {
        // The distance runs from the camera to the center of the mesh's box, and is given only
        // while both distance scales are 1.
        if (MeshEditLod.distanceScale() == 1 && MeshEditLod.distanceScale2() == 1)
          out.distance = Str(u"Mesh Distance:") + Str() + Dist(ActiveCamera.matrix.pos, (mesh.box.min + mesh.box.max) / 2);
        if (lod < 0 || lod >= mesh.lodCount()) return;
        const MeshLod& l = mesh.lod(lod);
        const MeshLod& l0 = mesh.lod(0);
        // A level 0 without triangles or vertices counts as a ratio of 1, which avoids a division
        // by zero.
        const double triRatio = l0.trisTotal() ? double(l.trisTotal()) / l0.trisTotal() : 1.0;
        const double vtxRatio = l0.vtxs() ? double(l.vtxs()) / l0.vtxs() : 1.0;
        // The mean of the two ratios: 300 of 1000 triangles and 500 of 1000 vertices give (0.3 +
        // 0.5) / 2, shown as 40%.
        const Int percent = Int(std::round((triRatio + vtxRatio) / 2 * 100));
        out.header = Str() + (lod + 1) + u"/" + mesh.lodCount() + u" lod, " + l.vtxs() + u"/" + l0.vtxs() +
                     u" vtxs, " + l.faces() + u"/" + l0.faces() + u" faces, " + percent + u"%";
        // The LOD tool shows its header and distance alone; the part, box and tool lines below are
        // left out.
        return;
      }
      const Bool valid = part >= 0 && part < mesh.parts.count;
      if (valid) {
        const MeshPart& p = mesh.parts[part];
        const MeshBase& b = p.base;
        out.header = Counts(b.vtxs, b.tris, b.quads);
        out.white.push_back(Str(u"Name: ") + Quoted(p.name));
        // The first material is listed even when it is empty, the other three only when they are
        // set.
        Str materials = Str(u"Material: ") + Quoted(MaterialName(p.materials[0]));
        for (Int i = 1; i < 4; i++)
          if (p.materials[i].material) materials += Str(u", ") + Quoted(MaterialName(p.materials[i]));
        out.white.push_back(materials);
        // The flags are bits that combine: a value of 5 gives "Flag: NoPhysBody Hidden".
        if (p.flags) {
          Str flags(u"Flag:");
          if (p.flags & 1) Word(flags, u"NoPhysBody");
          if (p.flags & 2) Word(flags, u"Floor");
          if (p.flags & 4) Word(flags, u"Hidden");
          out.white.push_back(flags);
        }
        Str vtx(u"Vtx:");
        // Each array pointer doubles as the test for its component, null meaning that the part
        // lacks it. A part with positions, normals and one set of texture coordinates reads "Vtx:
        // Pos Nrm Tex".
        const std::pair<const void*, const Char*> components[] = {
            {b.vtxPos, u"Pos"},     {b.vtxNrm, u"Nrm"},        {b.vtxTan, u"Tng"},   {b.vtxBin, u"Bin"},
            {b.vtxPos2, u"Hlp"},    {b.vtxTex0, u"Tex"},       {b.vtxTex1, u"Tex1"}, {b.vtxTex2, u"Tex2"},
            {b.vtxMaterial, u"Material"}, {b.vtxColor, u"Color"}, {b.vtxBone, u"Matrix"}, {b.vtxBlend, u"Blend"},
            {b.vtxSize, u"Size"},   {b.vtxFlag, u"Flag"},      {b.vtxDup, u"Dup"}};
        for (const auto& c : components)
          if (c.first) Word(vtx, c.second);
        if (selVtxs.count) vtx += Str(u", selected ") + selVtxs.count;
        out.white.push_back(vtx);
        Str face(u"Face:");
        // Triangles and quads keep separate arrays, and either one is enough for the word to
        // appear.
        if (b.triInd || b.quadInd) Word(face, u"Ind");
        if (b.triNrm || b.quadNrm) Word(face, u"Nrm");
        if (b.triAdjFace || b.quadAdjFace) Word(face, u"AdjFace");
        if (selFaces.count) face += Str(u", selected ") + selFaces.count;
        out.white.push_back(face);
      } else {
        out.header = Counts(mesh.vtxs(), mesh.tris(), mesh.quads());
      }
      if (MainMenu.get(u"ME View/box")) {
        const Box b = valid ? Box(mesh.parts[part].base) : mesh.box;
        BoxLines(out.white, b);
        // White lines give the box as it is; while the transform panel is open, yellow ones give
        // it with the previewed transform applied.
        if (!TransPanel.hidden) {
          Box t = b;
          t *= TransPanel.preview;
          BoxLines(out.yellow, t);
        }
      }
      if (joinPart >= 0) out.white.push_back(Str(u"Join ") + (joinPart + 1) + u" with ..");
      if (tool == 3)
        out.white.push_back(Str(u"Cloth Edit Mode") + (valid ? u"" : u" - Please select a MeshPart"));
      else if (tool == 5)
        out.white.push_back(Str(u"Texture Edit Mode"));
      else if (tool == 6)
        out.white.push_back(Str(u"Leaf Attachment Mode"));
    } break;

    case 1: {
      const Int bones = skeleton.bones.count;
      out.header = Str() + bones + u" bones, " + skeleton.slots.count + u" points";
      // While painting vertices the selected bone is described, as that choice matters there;
      // otherwise the lit one.
      const Int shown = MainMenu.get(u"Skeleton/Vertex Paint Mode") ? bone : litBone;
      if (shown >= 0 && shown < bones) {
        const SkelBone& b = skeleton.bones[shown];
        Str line = Str(u"Bone: ") + Quoted(b.name);
        Int children = 0;
        // Bones store only their parent, so the children are counted by a pass over all bones,
        // each match adding 1.
        for (Int i = 0; i < bones; i++) children += skeleton.bones[i].parent == shown;
        const Bool parent = b.parent != BONE_NONE && b.parent < bones;
        // A bone with neither parent nor children gets no brackets; one with both reads like
        // (Parent: "spine", Children: 2).
        if (parent || children) {
          line.space();
          line += u"(";
          if (parent) line += Str(u"Parent: ") + Quoted(skeleton.bones[b.parent].name) + u", ";
          line += Str(u"Children: ") + children + u")";
        }
        if (b.flags & 1) Word(line, u"RAGDOLL");
        out.white.push_back(line);
      }
      if (litSlot >= 0 && litSlot < skeleton.slots.count) {
        const SkelSlot& s = skeleton.slots[litSlot];
        Str line = Str(u"Point: ") + Quoted(s.name);
        if (s.bone != BONE_NONE && s.bone < bones) line += Str(u" (Bone: ") + Quoted(skeleton.bones[s.bone].name) + u")";
        out.white.push_back(line);
      }
      // The limit is 255 bones, so 260 are reported as exceeded by 5.
      if (bones >= 256)
        out.white.push_back(Str(u"Error: Number of bones exceeds maximum (max:") + 255 + u", exceeded by:" +
                            (bones - 255) + u")");
    } break;

    case 2:
      out.header = Str(u"time ") + Str() + time + u"/" + Str() + animation.length + u"s";
      if (animation.loop()) out.header += u" looped";
      if (animation.linear()) out.header += u", linear";
      break;

    case 3:
      out.header = Str(u"density ") + Str() + phys.density;
      break;

    case 4:
      // Needs both the menu entry switched on and a selected shape; without them this mode has no
      // text.
      if (MainMenu.get(u"Particle/Draw Shape"))
        if (const Shape* s = ParticleEditor.selectedShape()) out.white.push_back(s->asText(false));
      break;

    default:
      break;
  }
}

void ModelEditorClass::drawInfo() const {
  ModelInfoText info;
  infoText(info);
  const Rect& menu = MainMenu.rect;
  const float h = menu.max.y - menu.min.y;
  TextStyle header = DefaultTextStyle;
  header.color = Color(0, 0, 0, 255);
  header.shadow = 0;
  // The negative alignment makes the header grow leftwards from the screen's right edge, at the
  // full height of the menu.
  header.align = Vec2(-1, -1);
  header.size = Vec2(h, h);
  if (info.header.length) header.draw(Vec2(D.w - 0.01f, menu.max.y), info.header.data);

  TextStyle lines = DefaultTextStyle;
  lines.shadow = 255;
  lines.align = Vec2(1, -1);
  lines.size = Vec2(0.045f, 0.045f);
  // One position runs through both lists, moving down by the text height per line, so the yellow
  // lines continue under the white: after three white lines they start 0.135 below the top tabs.
  Vec2 at(-D.w + 0.01f, topTabs.rect.min.y);
  lines.color = Color(255, 255, 255, 255);
  for (const Str& l : info.white) {
    lines.draw(at, l.data);
    at.y -= 0.045f;
  }
  lines.color = Color(255, 255, 0, 255);
  for (const Str& l : info.yellow) {
    lines.draw(at, l.data);
    at.y -= 0.045f;
  }
  // The distance has its own place, centered just above the bottom edge, apart from the running
  // lines.
  if (info.distance.length) DefaultTextStyle.draw(Vec2(0, -D.h + 0.05f), info.distance.data);
}

}  // namespace Edit
}  // namespace OE
