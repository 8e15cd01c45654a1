#pragma once

// The world editor's small windows: go to an area, start a new world, the mini-map settings,
// and the synchronisation client's connect and restore windows (their widgets; their logic
// comes with the synchronisation client).

#include "editor/sync/sync_message.h"
#include "engine/core/array.h"
#include "engine/core/date_time.h"
#include "engine/gui/combo_box.h"
#include "engine/gui/edit_widgets.h"
#include "engine/gui/list.h"
#include "engine/gui/region.h"
#include "engine/gui/text.h"
#include "engine/gui/text_line.h"

namespace OE {
namespace Edit {

struct GoTo : ClosableWindow {
  OE::Text labels[2];
  TextLine x, y;  // area coordinates
  Button go_;

  void create();
  void show() override;
  void update(const GuiCtx& ctx) override;
  void go();
};

struct NewWorld : ClosableWindow {
  OE::Text texts[5];  // the fifth shows the samples per metre
  ComboBox areaSize, heightmapRes, pathRes;
  Button buttons[2];

  void create();
  void update(const GuiCtx& ctx) override;
  void create_();  // starts the new world with the three choices
  // The fifth text for a heightmap resolution and an area size: "2.016 per meter".
  static Str SamplesText(Int heightmapRes, Int areaSize);
};

struct MiniMap : ClosableWindow {
  OE::Text texts[2];
  ComboBox areasPerImage, imageSize;
  Button buttons[3];  // OK, Apply, Cancel
  UInt kept = 0;      // the third settings value, written back as read

  void create();
  void show() override;
  Str settingsName() const;
  // Writes the two choices to "MiniMap\Settings" of the world folder; false when that fails.
  Bool write();
  // The choice whose leading number is nearest to value (the later one of equally near).
  static Int Nearest(const ComboBox& box, Int value);
};

struct SyncRestoreRecord {
  Str serverPath;
  _Memc<SyncFileVersion> versions;  // newest first
};

struct SyncConnect : ClosableWindow {
  OE::Text texts[3];
  TextLine lines[3];
  Button connectButton;

  void create();
  // Shows the window in front with the address line active.
  void show() override;
  void update(const GuiCtx& ctx) override;
  // Connects to the address in the first line and sends the hello; connected, the window
  // hides (sync_client.cpp).
  void connect();
};

struct SyncRestore : ClosableWindow {
  _Memc<SyncRestoreRecord> records;
  _Memc<DateTime> points;
  List<DateTime> list;
  Region region;
  Button restore;

  void create();
  void update(const GuiCtx& ctx) override;
  // Switches to the restore state with the point in the list's current row (sync_client.cpp).
  void start();
};

}  // namespace Edit
}  // namespace OE
