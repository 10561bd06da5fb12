#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/folder_tree.h"

namespace wrenbic {

// The file every site folder holds at its top: a folder that holds it may be replaced by a
// new site.
inline constexpr std::string_view kSiteMarker = ".wrenbic-html";

// What the temporary folders of these runs are named after, beside the destination:
// "." + (the start of) the destination's name + kTemporaryTag + process id + "-" + six
// characters.
inline constexpr std::string_view kTemporaryTag = ".wrenbic-html-";

// The folder of a site while it is written: a new folder beside the destination under a
// temporary name, which only this user may enter, and which Commit puts in the
// destination's place once the site is complete. Dropped without Commit (a run that fails),
// it is removed with everything in it and the destination stays as it was. Failures end the
// run (RunStop) with the system's error number and a message that names the file.
//
// Temporary folders that runs killed before their end left beside the destination (no run
// holds them, and the process named in them has ended) are removed on the way.
class SiteFolder {
 public:
  // Checks that the destination is free to take: absent, an empty folder, or a folder
  // written before (it holds the marker file, a name at its top); then makes the temporary
  // folder, with the marker in it.
  SiteFolder(FolderTree& tree, std::string destination, std::string_view marker = kSiteMarker);
  ~SiteFolder();
  SiteFolder(const SiteFolder&) = delete;
  SiteFolder& operator=(const SiteFolder&) = delete;

  // A file or a folder of the site, by its path in the site ("topics/1.html").
  void Write(const std::string& path, std::string_view contents);
  void MakeFolder(const std::string& path);
  // The temporary folder's path.
  const std::string& path() const { return temporary_; }
  const std::string& destination() const { return destination_; }

  // Puts the site in the destination's place: gives the folder its usual permissions, swaps
  // the two folders in one step (where the file system cannot, moves the old tree aside
  // first) and checks what it took the place of: should that be neither empty nor marked
  // (something put there during the run), it is put back and the run stops. The old tree is
  // removed by a process of its own, so the run need not wait for it. Gives a warning when
  // the old tree could not be removed, else an empty text.
  std::string Commit();

 private:
  [[noreturn]] void Stop(int error, const std::string& what) const;
  // The destination, taken out at the swap, was neither empty nor a site: it was put back.
  [[noreturn]] void StopReplaced() const;
  // It could not be put back from `where`.
  [[noreturn]] void NotPutBack(int error, const std::string& where) const;
  // Removes the temporary folder unless it was put in place, and the leftovers found.
  void Drop();
  // Stops the run unless the destination, of that kind, may be replaced.
  void CheckDestination(FolderTree::Kind kind, std::string_view when);
  bool Replaceable(const std::string& folder);
  std::string TemporaryPrefix() const;
  void FindLeftovers();
  // Puts the temporary folder in the place of the destination; gives the path of what was
  // there, to be removed ("" for nothing).
  std::string SwapIn();
  std::string SwapInByMoving();

  FolderTree& tree_;
  std::string destination_;
  std::string marker_;
  std::string parent_;  // the destination's folder, ending with "/" ("" for the current one)
  std::string temporary_;
  std::unique_ptr<FolderHold> hold_;                    // on the temporary folder
  std::vector<std::unique_ptr<FolderHold>> leftovers_;  // to remove
  bool committed_ = false;
};

}  // namespace wrenbic
