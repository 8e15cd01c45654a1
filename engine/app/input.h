#pragma once

#include "engine/core/types.h"

namespace OE {

// The input layer: the keyboard, the mouse with its emulated touches, and up to four joypads.
// Created by the application's create (false on any failure of a device), updated at the
// start of each active frame, cleared at the end of every frame, acquired while the
// application is active, and deleted by the application's delete.
Bool InputCreate();
// Hands the waiting window messages to the window procedure, each mouse button's second push
// (and what came after it) left for the next frame; call once per frame before InputUpdate.
void InputPumpMessages();
void InputUpdate();
void InputClear();
void InputAcquire();
void InputDel();

// Input that waited while the main thread was blocked (a long load): the window's waiting
// messages are handled now and the presses and typed keys among them forgotten, so that a click
// made during the wait does not reach the screen that the load brings up. A button pressed
// during the wait and released after it gives no release either (only a seen press has one).
void InputDropWaiting();

}  // namespace OE
