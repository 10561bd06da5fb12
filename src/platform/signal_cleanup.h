#pragma once

#include <string>

namespace wrenbic {

// The files that a signal ending the process removes on its way out: the run's temporary
// outputs and its scratch file, which would otherwise be left behind by a kill. A handful of
// files can be held at once; a file beyond that is left to the next run's clean-up.

// Holds `path` for removal from now on; the number to release it with, -1 when there is no
// room.
int RemoveOnSignal(const std::string& path);
// Releases a path held by RemoveOnSignal (the run has renamed or removed the file itself).
// -1 does nothing.
void KeepOnSignal(int slot);

// Removes every file held now. Only what a signal handler may do: for handlers of other
// signals that end the process (a list file cut short while mapped).
void RemoveHeldFiles();

// From this call on, SIGINT, SIGTERM, SIGHUP and SIGPIPE remove the files held and then end
// the process by the same signal, as they would have without this. SIGXFSZ is ignored: a
// write beyond the file size limit (ulimit -f) then fails with EFBIG and the run reports it
// as any other failed write, instead of being killed without a word.
void InstallSignalCleanup();

}  // namespace wrenbic
