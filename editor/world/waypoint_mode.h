#pragma once

// The waypoint edit mode's window, "Waypoint Properties": the selected waypoint's name and loop
// mode.

#include "engine/gui/combo_box.h"
#include "engine/gui/text_line.h"
#include "engine/gui/window.h"

namespace OE {
namespace Edit {

inline constexpr Int WAYPOINT_MODE_INDEX = 3;
inline constexpr float WAYPOINT_HOVER_REACH = 0.1f;

struct WaypointsEdit : Window {
  TextLine name;
  ComboBox loopMode;

  void create();
  void refresh();
  void apply();
  void update(const GuiCtx& ctx) override;
};

extern WaypointsEdit WaypointProps;
extern float WaypointDragScale;

}  // namespace Edit
}  // namespace OE
