#pragma once

// The editing-sessions window: when a world is opened it lists the session folders left
// behind (after a crash, or by another session of the same world) and lets the user resume
// one or remove it; with none, the world opens at once with a new session.

#include "engine/core/pool.h"
#include "engine/gui/edit_widgets.h"
#include "engine/gui/region.h"
#include "engine/gui/text.h"

namespace OE {
namespace Edit {

struct WorldEditSessions : ClosableWindow {
  struct Session {
    OE::Text name;
    Button resume;
    Button remove;
  };

  Str world;
  Region region;
  Button buttons[2];  // New Session, Close
  MemPool rows{Int(sizeof(Session)), 16, ElementConstructor<Session>(), ElementDestructor<Session>()};

  void create();
  void clearRows();
  void open(Str world);
  void resume(Session& row);
  void remove(Session& row);
  Session& row(Int i) const { return *static_cast<Session*>(rows[i]); }
  Str folderOf(const Session& row) const;
};

}  // namespace Edit
}  // namespace OE
