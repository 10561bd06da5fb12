#include "platform/heap_growth.h"

#include <cstdlib>  // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace wrenbic {

namespace {

// What the heap keeps in hand beyond what is allocated, when it grows and when it is
// trimmed.
constexpr int kHeapStep = 1 << 20;

}  // namespace

void GrowHeapInLargeSteps() {
#if defined(__GLIBC__)
  ::mallopt(M_TOP_PAD, kHeapStep);
#endif
}

}  // namespace wrenbic
