#pragma once

#include "engine/core/types.h"

namespace OE {

// The input layer: the keyboard, the mouse with its emulated touches, and up to four joypads.
// Created by the application's create (false on any failure of a device), updated at the
// start of each active frame, cleared at the end of every frame, acquired while the
// application is active, and deleted by the application's delete.
Bool InputCreate();
void InputUpdate();
void InputClear();
void InputAcquire();
void InputDel();

}  // namespace OE
