// A small program for the leak-report test: it holds blocks in a global
// object and runs the report at its end (leak, freed or pending).
#include <cstdio>
#include <cstring>

#include "engine/app/app.h"
#include "engine/core/memory.h"
#include "platform/os/message_box.h"
#include "platform/os/utf.h"

namespace {

struct Holder {
  void* blocks[3] = {};
  bool releaseAtExit = false;
  ~Holder() {
    if (releaseAtExit)
      for (void*& b : blocks) OE::Free(b);
    std::fprintf(stderr, "destroyed\n");
  }
};

Holder holder;

void PrintBox(const OE::Char* title, const OE::Char* text) {
  char t[64], x[4096];
  OS::Utf16ToUtf8(title, t, sizeof(t));
  OS::Utf16ToUtf8(text, x, sizeof(x));
  std::fprintf(stderr, "box[%s] %d chars: %s\n", t, int(std::strlen(x)), x);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  OS::ErrorBoxCapture = PrintBox;
  OE::TheApp.flags |= OE::APP_LEAK_REPORT;
  for (void*& b : holder.blocks) b = OE::Alloc(32);
  holder.releaseAtExit = std::strcmp(argv[1], "freed") == 0;
  if (std::strcmp(argv[1], "pending") == 0) OE::App::setError(OE::TheApp.errorText, u"Previous failure");
  OE::TheApp.showError(true);
  return 7;  // reached only when the leak report did not run
}
