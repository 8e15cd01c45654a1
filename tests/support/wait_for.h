#pragma once

// Waiting for what another thread or process does: the condition is looked at every 10 ms until
// it holds, for at most a generous time. A busy machine can keep a started program or a woken
// thread waiting for a processor for seconds; the bound only ends a wait for something that
// never comes.

#include <chrono>
#include <thread>

namespace TestSupport {

constexpr double WAIT_SECONDS = 60;

// True once done() held; false when it still did not after `seconds`.
template <typename Done>
bool WaitFor(Done done, double seconds = WAIT_SECONDS) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace TestSupport
