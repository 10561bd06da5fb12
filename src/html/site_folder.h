#pragma once

#include <string>
#include <string_view>

#include "platform/folder_tree.h"

namespace wrenbic {

// The file every site folder holds: a folder that holds it may be replaced by a new site.
inline constexpr std::string_view kSiteMarker = ".wrenbic-html";

// The folder of a site while it is written: a new folder beside the destination under a
// temporary name, which Commit puts in the destination's place once the site is complete.
// Dropped without Commit (a run that fails), it is removed with everything in it and the
// destination stays as it was. Failures end the run (RunStop) with the system's error
// number and a message that names the file.
class SiteFolder {
 public:
  // Checks that the destination is free to take: absent, an empty folder, or a site written
  // before (it holds kSiteMarker); then makes the temporary folder.
  SiteFolder(FolderTree& tree, std::string destination);
  ~SiteFolder();
  SiteFolder(const SiteFolder&) = delete;
  SiteFolder& operator=(const SiteFolder&) = delete;

  // A file or a folder of the site, by its path in the site ("topics/1.html").
  void Write(const std::string& path, std::string_view contents);
  void MakeFolder(const std::string& path);
  // The temporary folder's path.
  const std::string& path() const { return temporary_; }
  const std::string& destination() const { return destination_; }

  // Puts the site in the destination's place: swaps the two folders in one step and
  // removes the old tree; where the file system cannot swap, moves the old tree aside
  // first. Gives a warning when the old tree could not be removed, else an empty text.
  std::string Commit();

 private:
  [[noreturn]] void Stop(int error, const std::string& what) const;

  FolderTree& tree_;
  std::string destination_;
  std::string temporary_;
  bool committed_ = false;
};

}  // namespace wrenbic
