#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_reset.h"
#include "engine/core/frame_clock.h"
#include "tests/engine/app/engine_pak.h"

using namespace OE;

namespace {

std::vector<std::string> Calls;
Bool InitResult = true;
float TimeSeen = -1;

State One([] { Calls.push_back("1.update"); TimeSeen = CurrentState->time; return Bool(true); },
          [] { Calls.push_back("1.draw"); },
          [] { Calls.push_back("1.init"); return Bool(true); },
          [] { Calls.push_back("1.shut"); });
State Two([] { Calls.push_back("2.update"); return Bool(false); },
          [] { Calls.push_back("2.draw"); },
          [] { Calls.push_back("2.init"); return InitResult; },
          [] { Calls.push_back("2.shut"); });
State NoUpdate(nullptr, [] {});
State NoDraw([] { return Bool(true); }, nullptr);

class States : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAppState();
    Calls.clear();
    InitResult = true;
  }
  void TearDown() override { ResetAppState(); }
};

}  // namespace

TEST_F(States, SwitchCallsShutInitUpdateInOrder) {
  CurrentState = &One;
  RequestedState = &One;
  One.time = 5;
  Two.set(0);
  EXPECT_FALSE(StateUpdate()) << "Two's update returns false";
  EXPECT_EQ(Calls, (std::vector<std::string>{"1.shut", "2.init", "2.update"}));
  EXPECT_EQ(CurrentState, &Two);
  EXPECT_EQ(Two.time, 0);
  StateShut();
  EXPECT_EQ(Calls.back(), "2.shut");
  EXPECT_EQ(CurrentState, &Two);
}

TEST_F(States, TimeStartsAtZeroAndGrowsByTheDelta) {
  One.set(0);
  Clock.init();
  ASSERT_TRUE(StateUpdate());
  EXPECT_EQ(TimeSeen, 0);
  Clock.update();
  ASSERT_TRUE(StateUpdate());
  EXPECT_FLOAT_EQ(TimeSeen, Clock.delta);
}

TEST_F(States, FailuresEndTheLoop) {
  // An init that fails ends the loop after its predecessor's shut.
  CurrentState = RequestedState = &One;
  InitResult = false;
  Two.set(0);
  EXPECT_FALSE(StateUpdate());
  EXPECT_EQ(Calls, (std::vector<std::string>{"1.shut", "2.init"}));
  // A null request, a state without update, a state without draw.
  RequestedState = nullptr;
  EXPECT_FALSE(StateUpdate());
  RequestedState = CurrentState = &NoUpdate;
  EXPECT_FALSE(StateUpdate());
  CurrentState = &NoDraw;
  EXPECT_FALSE(StateDraw());
  CurrentState = nullptr;
  EXPECT_FALSE(StateDraw());
}

TEST_F(States, DrawSkipsMinimisedAndInactiveFullScreen) {
  CurrentState = &One;
  TheApp.isMinimized = true;
  EXPECT_TRUE(StateDraw());
  TheApp.isMinimized = false;
  DisplaySetFullScreen(true);
  EXPECT_TRUE(StateDraw());
  EXPECT_TRUE(Calls.empty());
  TheApp.isActive = true;
  EXPECT_TRUE(StateDraw());
  EXPECT_EQ(Calls, (std::vector<std::string>{"1.draw"}));
}

TEST_F(States, FadeRequests) {
  Renderer& r = TheRenderer;
  // Without the renderer's targets there is no fade.
  One.set(2);
  EXPECT_FALSE(r.fadeCopyPending);
  EXPECT_EQ(RequestedState, &One);

  DisplaySetResolution(320, 240);
  MountEnginePak();
  DisplayCreate();
  // The frame drawn after the request is captured, then faded out.
  Two.set(2);
  EXPECT_TRUE(r.fadeCopyPending);
  EXPECT_FALSE(r.fadeActive);
  EXPECT_EQ(r.fadeDuration, 2);
  r.fadeDraw();
  EXPECT_TRUE(r.fadeActive);
  EXPECT_FALSE(r.fadeCopyPending);
  EXPECT_EQ(r.fadeProgress, 0);

  // The same request again changes nothing: the fade is not restarted.
  r.fadeProgress = 0.5f;
  Two.set(3);
  EXPECT_EQ(r.fadeProgress, 0.5f);
  EXPECT_EQ(r.fadeDuration, 2);

  // Zero and negative times stop the fade; a copy taken at once starts it.
  for (float t : {0.0f, -1.0f}) {
    One.set(t);
    EXPECT_FALSE(r.fadeActive);
    EXPECT_FALSE(r.fadeCopyPending);
    EXPECT_EQ(r.fadeDuration, 0);
    Two.set(0);
  }
  One.set(1.5f, true);
  EXPECT_TRUE(r.fadeActive);
  EXPECT_FALSE(r.fadeCopyPending);
  EXPECT_EQ(r.fadeProgress, 0);
  EXPECT_EQ(r.fadeDuration, 1.5f);

  // Progress ends the fade at 1.
  r.fadeProgress = 1.0f;
  r.fadeUpdate();
  EXPECT_FALSE(r.fadeActive);
  EXPECT_EQ(r.fadeProgress, 0);
}
