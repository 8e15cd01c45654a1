#pragma once

// The editor suite on the offscreen display (shaders made on the real device), the language
// English and a temporary data folder; the suite and the caches emptied
// afterwards.

#include "editor/frame/editor_mode.h"
#include "editor/suite/editor_suite.h"
#include "editor/assets/material_editor.h"
#include "editor/assets/model_editor.h"
#include "editor/world/material_brush.h"
#include "editor/sync/sync_message.h"
#include "engine/graphics/material.h"
#include "engine/mesh/object.h"
#include "editor/world/world_editor.h"
#include "engine/app/app.h"
#include "engine/core/file_system.h"
#include "engine/gui/gui.h"
#include "tests/engine/app/display_fixture.h"
#include "tests/engine/core/file_test_helpers.h"

class EditorDisplayTest : public DisplayTest {
 protected:
  TempFolder dir;

  void SetUp() override {
    using namespace OE;
    DisplayTest::SetUp();
    if (HasFatalFailure()) return;
    D3DDevice = watch->real;
    TheApp.language = 9;
    SetDataFolder(EngineName(dir.path));
    Edit::CreateEditorSuite();
  }
  void TearDown() override {
    using namespace OE;
    TheGui.activeWindow = nullptr;
    TheGui.mouseFocus = nullptr;
    while (TheGui.msgBoxes()) TheGui.removeMsgBox(TheGui.msgBoxAt(0));
    Edit::MaterialEditor.set(MaterialPtr());
    Edit::DeleteEditorSuite();
    Edit::WorldEdit.selection.clear();
    Edit::WorldEdit.worldObjects.clear();
    Edit::WorldEdit.reset();
    Edit::WorldEdit.curEditMode = -1;
    for (MaterialPtr& s : Edit::MaterialBrush.slots) s.clear();
    Edit::MaterialBrush.selected = 0;
    ClearMaterialCache();
    ClearMeshCache();
    SetDataFolder(Str());
    TheApp.language = 0;
    DisplayTest::TearDown();
  }

  // A material file of that colour in the data folder, held through the cache.
  OE::MaterialPtr material(const char* name, const OE::Vec4& colour) {
    OE::Material m;
    m.reset();
    m.color = colour;
    EXPECT_TRUE(m.save(EngineName(dir / name)));
    OE::MaterialPtr p;
    p.require(EngineName(dir / name));
    return p;
  }
};
