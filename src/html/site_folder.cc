/*
 * Builds a site in a temporary folder beside its destination and puts it in place in one late
 * step, so that a run that fails while writing leaves the old site alone. The constructor checks
 * that the destination may be replaced, makes the temporary folder and marks it; Write and
 * MakeFolder then work below it. Commit swaps the folders and removes the old one. Until
 * committed_ is set, the destructor deletes the temporary folder.
 */
#include "html/site_folder.h"

#include <cerrno>
#include <cstring>

#include "platform/run_stop.h"

namespace wrenbic {

namespace {

// Written into each new site; a later run replaces a filled folder only if it finds the marker
// there.
constexpr std::string_view kMarkerText =
    "This folder was written by wrenbic-html; running it again with this folder as its\n"
    "output replaces the whole folder.\n";

// The folder that holds `path` ("" for the current one) and the name in it.
std::pair<std::string, std::string> Split(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {"", path};
  // A slash at the start is kept as the folder, so "/site" splits into "/" and "site", while
  // "a/site" gives "a" and "site".
  return {path.substr(0, slash == 0 ? 1 : slash), path.substr(slash + 1)};
}

// Builds a hidden name in the destination's own parent, so that putting the folder in place is a
// rename within one folder: "out/site" with ".new-" gives "out/.site.new-".
std::string Beside(const std::string& destination, std::string_view what) {
  auto [folder, name] = Split(destination);
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + "." + name + std::string(what);
}

}  // namespace

[[noreturn]] void SiteFolder::Stop(int error, const std::string& what) const {
  throw RunStop{error, "wrenbic-html: " + what + ": " + std::strerror(error)};
}

SiteFolder::SiteFolder(FolderTree& tree, std::string destination)
    : tree_(tree), destination_(std::move(destination)) {
  while (destination_.size() > 1 && destination_.back() == '/') destination_.pop_back();
  const std::string name = Split(destination_).second;
  // Trailing slashes are gone by now, except for the root, whose name is empty. These names are
  // refused because such a folder cannot be swapped for a sibling by name.
  if (name.empty() || name == "." || name == "..") {
    throw RunStop{EINVAL, "wrenbic-html: " + destination_ +
                              ": the output must be a folder of its own, named by its path"};
  }
  switch (tree_.KindOf(destination_)) {
    case FolderTree::Kind::kMissing:
      break;
    case FolderTree::Kind::kFolder:
      // A missing folder, an empty one or one with the marker may be replaced; anything else is
      // taken for the user's own files.
      if (!tree_.Holds(destination_, kSiteMarker) && !tree_.IsEmptyFolder(destination_)) {
        throw RunStop{EEXIST, "wrenbic-html: " + destination_ +
                                  " holds files that are not a site written by wrenbic-html; "
                                  "give another folder with -o, or remove it"};
      }
      break;
    default:
      Stop(ENOTDIR, destination_);
  }
  int error = 0;
  if (!tree_.MakeUniqueFolder(Beside(destination_, ".new-"), &temporary_, &error)) {
    Stop(error, "cannot make a folder beside " + destination_);
  }
  try {
    // The marker goes in first, so every site that gets committed carries it.
    Write(std::string(kSiteMarker), kMarkerText);
  } catch (const RunStop&) {
    // No destructor runs for an object whose constructor fails: the folder goes here.
    tree_.RemoveTree(temporary_, &error);
    throw;
  }
}

SiteFolder::~SiteFolder() {
  if (committed_) return;
  int error = 0;
  tree_.RemoveTree(temporary_, &error);
}

void SiteFolder::Write(const std::string& path, std::string_view contents) {
  int error = 0;
  if (!tree_.WriteFile(temporary_ + "/" + path, contents, &error)) {
    Stop(error,
         "cannot write " + temporary_ + "/" + path + " (" + destination_ + " is left as it was)");
  }
}

void SiteFolder::MakeFolder(const std::string& path) {
  int error = 0;
  if (!tree_.MakeFolder(temporary_ + "/" + path, &error)) {
    Stop(error,
         "cannot make " + temporary_ + "/" + path + " (" + destination_ + " is left as it was)");
  }
}

std::string SiteFolder::Commit() {
  int error = 0;
  std::string old;  // the tree to remove
  // Looked up again rather than remembered from the constructor, since the destination may have
  // appeared or gone while the site was being written.
  if (tree_.KindOf(destination_) == FolderTree::Kind::kMissing) {
    if (!tree_.Rename(temporary_, destination_, &error)) {
      Stop(error, "cannot rename " + temporary_ + " to " + destination_);
    }
  } else if (tree_.Exchange(temporary_, destination_, &error)) {
    // After the exchange the temporary name holds the old site, so that is the tree to remove.
    old = temporary_;  // now the old site
  } else if (error == EINVAL || error == ENOSYS || error == EOPNOTSUPP) {
    // No swapping in one step here: the old tree is moved into a folder of its own first,
    // and back should the new one not take its place.
    std::string aside;
    if (!tree_.MakeUniqueFolder(Beside(destination_, ".old-"), &aside, &error)) {
      Stop(error, "cannot make a folder beside " + destination_);
    }
    // The old site becomes a child of the new folder, so the rename needs no free name beside the
    // destination.
    if (!tree_.Rename(destination_, aside + "/site", &error)) {
      tree_.RemoveTree(aside, &error);
      Stop(error, "cannot move " + destination_ + " aside");
    }
    if (!tree_.Rename(temporary_, destination_, &error)) {
      int ignored = 0;
      tree_.Rename(aside + "/site", destination_, &ignored);
      tree_.RemoveTree(aside, &ignored);
      Stop(error, "cannot rename " + temporary_ + " to " + destination_);
    }
    old = aside;
  } else {
    Stop(error, "cannot put " + temporary_ + " in the place of " + destination_);
  }
  // Set as soon as the new site is in place, so the destructor no longer removes temporary_. Where
  // Commit throws earlier, it stays false and the unfinished swap's new tree is cleaned up.
  committed_ = true;
  // Failing to remove the old tree is only a warning, because the new site already stands; an
  // empty result means there is nothing to report.
  if (!old.empty() && !tree_.RemoveTree(old, &error)) {
    return "wrenbic-html: warning: the old site, moved to " + old +
           ", could not be removed: " + std::strerror(error);
  }
  return "";
}

}  // namespace wrenbic
