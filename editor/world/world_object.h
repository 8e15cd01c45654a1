#pragma once

// Stand-in: a placed world object as the areas, the editor frame and the material editor reach
// it: its template, its selection flag and its undo hooks, each hook recording its call
// (stand_in_log.h). The world objects' own build replaces this file.

#include "engine/mesh/object.h"

namespace OE {
namespace Edit {

struct WorldObject {
  Object object;          // the placed object's template
  Bool selected = false;

  void createInstance();
  void saveUndo();
  void changed();
};

}  // namespace Edit
}  // namespace OE
