// oe_server: the world synchronisation server program.
#include <signal.h>

#include <cstdio>
#include <string>

#include "server/sync_server.h"

namespace {

volatile sig_atomic_t StopSignal = 0;

// Only sets the flag, since a handler can interrupt any code; run polls it between waits of about
// 100 ms.
void OnSignal(int) { StopSignal = 1; }

}  // namespace

int main(int argc, char** argv) {
  OE::SyncServerSettings settings;
  std::string error;
  OE::Bool help = false;
  if (!OE::ParseServerArguments(argc, argv, settings, error, help)) {
    std::fprintf(stderr, "oe_server: %s\n%s", error.c_str(), OE::SyncServerUsage);
    return 2;
  }
  // --help ends the parsing early, so settings may still lack a store here.
  if (help) {
    std::fputs(OE::SyncServerUsage, stdout);
    return 0;
  }
  struct sigaction a {};
  a.sa_handler = OnSignal;
  sigemptyset(&a.sa_mask);
  sigaction(SIGINT, &a, nullptr);
  sigaction(SIGTERM, &a, nullptr);
  // Writing to a connection the peer has closed then fails with an error instead of killing the
  // process.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);  // a file size limit fails the write instead of ending the server

  OE::SyncServer server;
  if (!server.start(settings, error)) {
    OE::ServerLog(error, true);
    return 1;
  }
  server.run(reinterpret_cast<const volatile int*>(&StopSignal));
  return 0;
}
