#pragma once

// The editor suite with the world editor's object mode windows on a temporary data folder:
// world objects placed in loaded areas, object files saved there, and the message boxes shown.

#include <string>

#include "editor/world/object_properties.h"
#include "editor/world/world_editor.h"
#include "engine/core/file_system.h"
#include "engine/gui/gui.h"
#include "tests/editor/suite/editor_fixture.h"
#include "tests/engine/core/file_test_helpers.h"
#include "tests/engine/core/text_helpers.h"

class ObjectPropertiesTest : public EditorTest {
 protected:
  TempFolder dir;

  void SetUp() override {
    using namespace OE;
    SetDataFolder(EngineName(dir.path));
    EditorTest::SetUp();
    if (HasFatalFailure()) return;
    Edit::WorldEdit.settings.areaSize = 64;
    Edit::WorldEdit.curEditMode = 1;
  }
  void TearDown() override {
    using namespace OE;
    while (TheGui.msgBoxes()) TheGui.removeMsgBox(TheGui.msgBoxAt(0));
    Edit::WorldEdit.deselectAll();
    Edit::WorldEdit.selection.clear();
    Edit::WorldEdit.worldObjects.clear();
    Edit::WorldEdit.reset();
    Edit::WorldEdit.curEditMode = -1;
    Edit::ObjProps.templ.del();
    Edit::ObjProps.fileName.clear();
    EditorTest::TearDown();
    ClearObjectCache();
    ClearMeshCache();
    ClearPhysBodyCache();
    SetDataFolder(Str());
  }

  // A world object at pos in a loaded area, not selected.
  static OE::Edit::WorldObject& Placed(const OE::Vec& pos) {
    using namespace OE::Edit;
    WorldEdit.areaGet(ObjectAreaXY(pos))->load();
    WorldObject& o = *static_cast<WorldObject*>(WorldEdit.worldObjects.addNew());
    o.matrix.pos = pos;
    o.attach(false);
    return o;
  }
  // Selected as one selection change, which refreshes the window.
  static void Select(std::initializer_list<OE::Edit::WorldObject*> objects) {
    OE::Edit::WorldEdit.selectionChangeDepth++;
    for (OE::Edit::WorldObject* o : objects) OE::Edit::WorldEdit.setSelected(o, true);
    OE::Edit::WorldEdit.endSelectionChange();
  }
  // An object file in the data folder, held by the object cache.
  OE::ObjectPtr Saved(const char* name, const OE::Object& o) {
    EXPECT_TRUE(o.save(EngineName(dir / name)));
    OE::ObjectPtr p;
    p.require(OE::Str(reinterpret_cast<const OE::Char8*>(name)));
    return p;
  }
  static OE::Param MakeParam(OE::UInt type, const OE::Char* name) {
    OE::Param p;
    p.type = type;
    p.name = name;
    return p;
  }
  // The texts of the message boxes shown, title and text.
  static std::vector<std::u16string> Boxes() {
    std::vector<std::u16string> out;
    for (OE::Int i = 0; i < OE::TheGui.msgBoxes(); i++) {
      const OE::GuiMsgBox* b = OE::TheGui.msgBoxAt(i);
      out.push_back(U(b->title) + u" / " + U(b->message.text));
    }
    return out;
  }
};
