#pragma once

namespace wrenbic {

// Makes the heap grow, and shrink, in steps of a megabyte rather than a page at a time. The
// run allocates and frees many small and middle-sized blocks as it goes; without this the
// allocator gives memory back to the system and asks for it again over and over, and each
// page it gets anew costs a page fault. Pages the run never touches stay out of its resident
// memory either way. Where the allocator has no such setting, nothing changes.
void GrowHeapInLargeSteps();

}  // namespace wrenbic
