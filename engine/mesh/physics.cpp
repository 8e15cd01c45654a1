/*
 * Sets the physics scene's step rate, finishes running steps, shuts the runtime down and passes
 * contacts and triggers to user callbacks. A running step holds the manager's lock until
 * stopStep() collects its results and gives the lock back. The scene, SDK and step list are shared
 * state, and the functions here check the pointers before using them.
 */
#include "engine/mesh/physics.h"

#include "engine/mesh/phys_body.h"

#include "engine/app/display.h"
#include "engine/core/frame_clock.h"
#include "engine/core/memory.h"

namespace OE {

namespace {

void StepConstruct(void* element) {
  PhysStep& s = *static_cast<PhysStep*>(element);
  s.time = 0;
  s.actor = nullptr;
}

void StepDestruct(void* element) {
  PhysStep& s = *static_cast<PhysStep*>(element);
  if (s.actor) ReleasePhysObject(s.actor);
}

void FillContact(PhysContactInfo& info, const Phys::Shape* shape, const float* v) {
  ZeroMem(&info, Int(sizeof(info)));
  if (shape) {
    Phys::ActorInfo a = shape->actorInfo();
    info.group = a.group;
    info.user = a.userData;
    info.value = a.value;
  }
  if (v) info.vec = Vec(v[0], v[1], v[2]);
}

void FillTrigger(PhysTriggerInfo& info, const Phys::Shape& shape) {
  Phys::ActorInfo a = shape.actorInfo();
  info.group = a.group;
  info.user = a.userData;
  info.value = a.value;
}

}  // namespace

PhysicsManager Physics;
MemPool PhysStepList(Int(sizeof(PhysStep)), 32, StepConstruct, StepDestruct);

void PhysicsManager::precision(Int fps) {
  SectionHold hold(lock);
  if (!created()) return;
  requestedSteps = fps > 0 ? fps : 0;
  Int rate = requestedSteps;
  // A rate of 0 or below follows the display: 144 Hz gives 144 steps per second, and an unknown
  // refresh rate gives 60.
  if (!rate) rate = D.displayRefreshRate ? D.displayRefreshRate : 60;
  if (rate != stepsPerSecond) {
    stepsPerSecond = rate;
    scene->setTiming(1.0f / float(rate), 16, true);
  }
}

void PhysicsManager::stopStep() {
  if (stepping) {
    scene->fetchResults(true, true);
    stepping = false;
    Phys::Timing timing;
    std::uint32_t subSteps = 0;
    scene->getTiming(timing, subSteps);
    lastStepHadSubSteps = subSteps > 0;
    // Three substeps of 1/60 second make 0.05 seconds of simulated time.
    lastStepTime = float(subSteps) * timing.maxTimestep;
    for (Int i = 0; i < PhysStepList.count(); i++) {
      PhysStep& s = *static_cast<PhysStep*>(PhysStepList[i]);
      if (s.actor) s.time += s.actor->stepValue() * Clock.gameDelta;
    }
    stepCounter++;
    lock.leave();  // held since the step started
  }
  stepDuration = float(Clock.seconds() - stepStart);
}

void PhysicsManager::release() {
  if (!sdk) return;
  // The actors go with the scene, so the entries forget them first; otherwise StepDestruct would
  // later release an actor that no longer exists.
  for (Int i = 0; i < PhysStepList.count(); i++) static_cast<PhysStep*>(PhysStepList[i])->actor = nullptr;
  if (scene) sdk->releaseScene(*scene);
  scene = nullptr;
  if (cooking) cooking->release();
  cooking = nullptr;
  sdk->release();
  sdk = nullptr;
  // The runtime's library modules would be freed here; none is ever loaded.
  modules[0] = modules[1] = nullptr;
}

// The order matters: the step must end before its scene is released, and the cache is emptied
// last, when its parts find no SDK and just drop their runtime pointers.
void PhysicsManager::del() {
  SectionHold hold(lock);
  stopStep();
  release();
  ClearPhysBodyCache();
}

void ReleasePhysObject(Phys::Actor*& handle) {
  if (!handle) return;
  SectionHold hold(Physics.lock);
  if (Physics.scene) Physics.scene->releaseActor(*handle);
  // Nulled even when there is no scene, so the caller never keeps a stale handle.
  handle = nullptr;
}

bool ContactModifyClass::onContactConstraint(std::uint32_t& changeFlags, const Phys::Shape* shape0,
                                             const Phys::Shape* shape1, std::uint32_t,
                                             std::uint32_t, const float* contactData) {
  changeFlags = 0;
  if (!Physics.contactCallback) return true;
  PhysContactInfo a, b;
  // Floats 3 to 5 go to the first shape and 6 to 8 to the second, so contact data must hold at
  // least nine floats. With null data both vectors stay zero.
  FillContact(a, shape0, contactData ? contactData + 3 : nullptr);
  FillContact(b, shape1, contactData ? contactData + 6 : nullptr);
  return Physics.contactCallback(a, b);
}

void ClassTriggerReport::onTrigger(Phys::Shape& triggerShape, Phys::Shape& otherShape,
                                   Phys::TriggerFlag) {
  if (!Physics.triggerCallback) return;
  PhysTriggerInfo a, b;
  FillTrigger(a, triggerShape);
  FillTrigger(b, otherShape);
  Physics.triggerCallback(a, b);
}

}  // namespace OE
