#pragma once

#include "engine/app/app.h"
#include "engine/app/app_steps.h"
#include "engine/app/state.h"
#include "engine/render/renderer.h"

// Puts the application, the display's settings and the states back as a new process has them.
inline void ResetAppState() {
  using namespace OE;
  TheApp.flags = 0;
  TheApp.closed = TheApp.isActive = TheApp.savedActive = TheApp.modal = false;
  TheApp.isMinimized = TheApp.resizePending = false;
  TheApp.pendingW = TheApp.pendingH = 0;
  TheApp.closeCallback = nullptr;
  TheApp.dropFiles = nullptr;
  TheApp.appName.clear();
  TheApp.horizontalAlign = TheApp.verticalAlign = 0;
  CurrentState = nullptr;
  RequestedState = &StartState;
  TheRenderer.fadeStop();
  DisplayDel();
  DisplaySetResolution(0, 0);
  DisplaySetFullScreen(false);
}
