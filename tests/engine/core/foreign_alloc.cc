// A shared library standing for the foreign libraries the program loads.
#include <new>

extern "C" void* ForeignNew(unsigned size) {
  // Not a tail call: the block is asked for from inside the library.
  unsigned char* p = static_cast<unsigned char*>(::operator new(size));
  p[0] = 1;
  return p;
}
extern "C" void ForeignDelete(void* p) { ::operator delete(p); }
