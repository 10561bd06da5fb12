#pragma once

namespace wrenbic {

// Opens /dev/null on each of the descriptors 0, 1 and 2 that the program was started without
// (as by `wrenbic >&-`). Otherwise the first file the program opens would take that number,
// and text meant for standard output would go into that file. Called first thing in main.
void OpenMissingStandardStreams();

}  // namespace wrenbic
