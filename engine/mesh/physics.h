#pragma once

#include "engine/core/lock.h"
#include "engine/core/pool.h"
#include "engine/core/str.h"
#include "engine/math/vec.h"
#include "platform/physx/physx.h"

namespace OE {

// What the user callbacks learn of one shape of a contact.
struct PhysContactInfo {
  UInt group;  // the actor's group
  Vec vec;     // from the runtime's contact data
  void* user;  // the actor's user data
  float value;
};

struct PhysTriggerInfo {
  UInt group;
  void* user;
  float value;
};

using PhysContactCallback = Bool (*)(PhysContactInfo& a, PhysContactInfo& b);
using PhysTriggerCallback = void (*)(PhysTriggerInfo& trigger, PhysTriggerInfo& other);

// The physics layer. No runtime is ever loaded: the SDK, scene and cooking pointers stay null,
// created() is false and every runtime call is skipped.
struct PhysicsManager {
  // The runtime holder.
  Str physxFolder;
  void* modules[2] = {nullptr, nullptr};
  Phys::SDK* sdk = nullptr;
  Phys::Scene* scene = nullptr;
  Phys::Cooking* cooking = nullptr;

  // Stepping.
  Bool stepping = false;
  double stepStart = 0;  // real time at which the running step started
  float stepDuration = 0;  // measured duration of the last step, seconds
  Bool lastStepHadSubSteps = false;
  float lastStepTime = 0;  // simulated time of the last step
  Int requestedSteps = 0;  // per second; 0: the display's refresh rate
  Int stepsPerSecond = 0;  // in use
  UInt stepCounter = 0;

  CriticalSection lock;  // held around every runtime object creation and release
  PhysContactCallback contactCallback = nullptr;
  PhysTriggerCallback triggerCallback = nullptr;

  Bool created() const { return scene != nullptr; }
  // Sets the fixed step rate (0: the display's refresh rate); nothing without a scene.
  void precision(Int fps);
  // Finishes a running step and measures it.
  void stopStep();
  // Releases the runtime objects when the SDK exists.
  void release();
  // Shutdown: stops the step, releases the runtime and empties the physical-body cache.
  void del();
};

extern PhysicsManager Physics;

// Actors stepped with the scene, with a time each; nothing adds to it without a runtime.
struct PhysStep {
  float time;
  Phys::Actor* actor;
};
extern MemPool PhysStepList;

// Releases a runtime object through the scene (when there is one) and nulls the handle.
void ReleasePhysObject(Phys::Actor*& handle);

// Contact modification handed to the runtime: asks the user callback, keeps the contact
// without one.
class ContactModifyClass : public Phys::ContactModify {
 public:
  bool onContactConstraint(std::uint32_t& changeFlags, const Phys::Shape* shape0,
                           const Phys::Shape* shape1, std::uint32_t featureIndex0,
                           std::uint32_t featureIndex1, const float* contactData) override;
};

// Trigger reports handed to the runtime: passed to the user callback when there is one.
class ClassTriggerReport : public Phys::TriggerReport {
 public:
  void onTrigger(Phys::Shape& triggerShape, Phys::Shape& otherShape,
                 Phys::TriggerFlag status) override;
};

}  // namespace OE
