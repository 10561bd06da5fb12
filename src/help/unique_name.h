#pragma once

#include <cstdint>

#include "help/used_names.h"
#include "platform/console.h"
#include "text/text255.h"

namespace wrenbic {

// A name that differs, ignoring letter case, from every name handed out before: the name
// itself, or the name with a suffix _01 ... _99, _100, ... ("error 3" on the console for
// every try beyond 99). Records the name's upper-case form in `used`.
Text255 UniqueName(const Text255& name, UsedNames& used, Console& console);
// The same, telling whether the name itself was free (it is taken now, and stays as it is);
// otherwise false, with *unique set to what UniqueName gives, so that the common name that is
// free is not copied.
bool MakeUnique(const Text255& name, UsedNames& used, Console& console, Text255* unique);

}  // namespace wrenbic
