#include "html/site_folder.h"

#include <cerrno>
#include <cstring>

#include "platform/run_stop.h"

namespace wrenbic {

namespace {

constexpr std::string_view kMarkerText =
    "This folder was written by wrenbic-html; running it again with this folder as its\n"
    "output replaces the whole folder.\n";

// At most this many bytes of the destination's name go into a temporary name, which then
// stays well within the longest name a file system takes (255 bytes).
constexpr std::size_t kNameInTemporary = 64;

// Rounds of putting the site in place when other runs move the destination meanwhile.
constexpr int kSwapAttempts = 100;

// The folder that holds `path` ("" for the current one) and the name in it.
std::pair<std::string, std::string> Split(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {"", path};
  return {path.substr(0, slash == 0 ? 1 : slash), path.substr(slash + 1)};
}

// The start of a name, cut where no UTF-8 sequence is split.
std::string Shortened(const std::string& name) {
  if (name.size() <= kNameInTemporary) return name;
  std::size_t end = kNameInTemporary;
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  return name.substr(0, end);
}

// The process id in a temporary name made by TemporaryPrefix, or -1 for any other name.
long TemporaryOwner(std::string_view name) {
  if (!name.starts_with('.')) return -1;
  const std::size_t tag = name.rfind(kTemporaryTag);
  if (tag == std::string_view::npos || tag == 0) return -1;
  std::string_view rest = name.substr(tag + kTemporaryTag.size());
  long id = 0;
  std::size_t digits = 0;
  while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9' && digits < 10) {
    id = id * 10 + (rest[digits] - '0');
    ++digits;
  }
  if (digits == 0 || rest.size() != digits + 7 || rest[digits] != '-') return -1;
  for (const char c : rest.substr(digits + 1)) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return -1;
  }
  return id;
}

}  // namespace

[[noreturn]] void SiteFolder::Stop(int error, const std::string& what) const {
  throw RunStop{error, "wrenbic-html: " + what + ": " + std::strerror(error)};
}

SiteFolder::SiteFolder(FolderTree& tree, std::string destination, std::string_view marker)
    : tree_(tree), destination_(std::move(destination)), marker_(marker) {
  while (destination_.size() > 1 && destination_.back() == '/') destination_.pop_back();
  auto [folder, name] = Split(destination_);
  if (name.empty() || name == "." || name == "..") {
    throw RunStop{EINVAL, "wrenbic-html: " + destination_ +
                              ": the output must be a folder of its own, named by its path"};
  }
  parent_ = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  CheckDestination(tree_.KindOf(destination_), "");
  FindLeftovers();
  int error = 0;
  if (!tree_.MakePrivateFolder(TemporaryPrefix(), &temporary_, &error)) {
    Stop(error, "cannot make a folder beside " + destination_);
  }
  // Without a hold (a file system without locks) the process id in the name still keeps
  // other runs from taking the folder for a leftover while this one runs.
  hold_ = tree_.Hold(temporary_, &error);
  try {
    Write(marker_, kMarkerText);
  } catch (const RunStop&) {
    Drop();  // no destructor runs for an object not made
    throw;
  }
}

SiteFolder::~SiteFolder() { Drop(); }

void SiteFolder::Drop() {
  int error = 0;
  if (!committed_ && !temporary_.empty()) tree_.RemoveTree(temporary_, &error);
  hold_.reset();
  tree_.RemoveDetached(std::move(leftovers_));
}

std::string SiteFolder::TemporaryPrefix() const {
  return parent_ + "." + Shortened(Split(destination_).second) + std::string(kTemporaryTag) +
         std::to_string(tree_.ProcessId()) + "-";
}

bool SiteFolder::Replaceable(const std::string& folder) {
  return tree_.Holds(folder, marker_) || tree_.IsEmptyFolder(folder);
}

void SiteFolder::CheckDestination(FolderTree::Kind kind, std::string_view when) {
  const std::string what = destination_ + std::string(when);
  switch (kind) {
    case FolderTree::Kind::kMissing:
      return;
    case FolderTree::Kind::kFolder:
      if (tree_.IsMountPoint(destination_)) {
        throw RunStop{EBUSY, "wrenbic-html: " + what +
                                 " is a mount point, which a new site cannot take the place "
                                 "of; give a folder in it, as -o " +
                                 destination_ + "/site"};
      }
      if (!Replaceable(destination_)) {
        throw RunStop{EEXIST, "wrenbic-html: " + what +
                                  " holds files that are not a site written by wrenbic-html; "
                                  "give another folder with -o, or remove it"};
      }
      return;
    case FolderTree::Kind::kLink:
      // Replacing the link would drop it and leave the folder it leads to as it was; writing
      // where it leads would replace a folder named nowhere on the command line.
      throw RunStop{ELOOP, "wrenbic-html: " + what + " is a symbolic link (to " +
                               tree_.LinkTarget(destination_) +
                               "), which is not followed; give the folder it leads to with -o, "
                               "or remove the link"};
    case FolderTree::Kind::kFile:
      throw RunStop{ENOTDIR, "wrenbic-html: " + what +
                                 " is a file; the output must be a folder, give another with -o"};
    case FolderTree::Kind::kOther:
      throw RunStop{ENOTDIR, "wrenbic-html: " + what +
                                 " is neither a folder nor a file; give another folder with -o"};
  }
}

void SiteFolder::FindLeftovers() {
  std::vector<std::string> names;
  int error = 0;
  if (!tree_.List(parent_.empty() ? "" : parent_.substr(0, parent_.size() - 1), &names, &error)) {
    return;  // not even listed: nothing to clean up, and the run fails soon enough
  }
  for (const std::string& name : names) {
    const long owner = TemporaryOwner(name);
    if (owner < 0 || owner == tree_.ProcessId() || tree_.ProcessRuns(owner)) continue;
    const std::string path = parent_ + name;
    if (tree_.KindOf(path) != FolderTree::Kind::kFolder || !tree_.IsOwn(path)) continue;
    if (std::unique_ptr<FolderHold> hold = tree_.Hold(path, &error)) {
      leftovers_.push_back(std::move(hold));
    }
  }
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

[[noreturn]] void SiteFolder::StopReplaced() const {
  throw RunStop{EEXIST, "wrenbic-html: " + destination_ +
                            " was made during the run and holds files that are not a site "
                            "written by wrenbic-html; it is left as it is, and the new site is "
                            "dropped"};
}

[[noreturn]] void SiteFolder::NotPutBack(int error, const std::string& where) const {
  Stop(error, destination_ +
                  " was replaced during the run by something that is not a site written by "
                  "wrenbic-html; it is now " +
                  where + " and could not be put back");
}

std::string SiteFolder::SwapIn() {
  int error = 0;
  for (int attempt = 0; attempt < kSwapAttempts; ++attempt) {
    const FolderTree::Kind kind = tree_.KindOf(destination_);
    if (kind == FolderTree::Kind::kMissing) {
      if (tree_.Rename(temporary_, destination_, &error)) return "";
      if (error == EEXIST) continue;  // another run's site came first: take its place
      Stop(error, "cannot rename " + temporary_ + " to " + destination_);
    }
    if (kind != FolderTree::Kind::kFolder) CheckDestination(kind, ", made during the run,");
    if (!tree_.Exchange(temporary_, destination_, &error)) {
      if (error == ENOENT && tree_.KindOf(temporary_) == FolderTree::Kind::kFolder) {
        continue;  // the destination was moved away by another run meanwhile
      }
      if (error == EINVAL || error == ENOSYS || error == EOPNOTSUPP) return SwapInByMoving();
      if (error == EBUSY && tree_.IsMountPoint(destination_)) {
        CheckDestination(kind, ", made one during the run,");
      }
      Stop(error, "cannot put " + temporary_ + " in the place of " + destination_);
    }
    // What was taken out is checked now, in its new place, where nothing else puts it back.
    const FolderTree::Kind out = tree_.KindOf(temporary_);
    if (out == FolderTree::Kind::kFolder && Replaceable(temporary_)) return temporary_;
    if (!tree_.Exchange(temporary_, destination_, &error)) NotPutBack(error, temporary_);
    // The new site is back under the temporary name, to be removed with it.
    if (out != FolderTree::Kind::kFolder) CheckDestination(out, ", made during the run,");
    StopReplaced();
  }
  Stop(EAGAIN, "other runs kept replacing " + destination_ + "; the new site is dropped");
}

std::string SiteFolder::SwapInByMoving() {
  // No swapping in one step here: the old tree is moved into a folder of its own first, and
  // back should it not be one to replace, or the new one not take its place.
  int error = 0;
  std::string aside;
  if (!tree_.MakePrivateFolder(TemporaryPrefix(), &aside, &error)) {
    Stop(error, "cannot make a folder beside " + destination_);
  }
  const std::string old = aside + "/site";
  if (!tree_.Rename(destination_, old, &error)) {
    tree_.RemoveTree(aside, &error);
    Stop(error, "cannot move " + destination_ + " aside");
  }
  int ignored = 0;
  if (!Replaceable(old)) {
    if (!tree_.Rename(old, destination_, &error)) NotPutBack(error, old);
    tree_.RemoveTree(aside, &ignored);
    StopReplaced();
  }
  if (!tree_.Rename(temporary_, destination_, &error)) {
    tree_.Rename(old, destination_, &ignored);
    tree_.RemoveTree(aside, &ignored);
    Stop(error, "cannot rename " + temporary_ + " to " + destination_);
  }
  return aside;
}

std::string SiteFolder::Commit() {
  int error = 0;
  if (!tree_.SetUsualMode(temporary_, &error))
    Stop(error, "cannot set the permissions of " + temporary_);
  const std::string old = SwapIn();
  committed_ = true;
  hold_.reset();
  if (old.empty()) return "";
  if (std::unique_ptr<FolderHold> hold = tree_.Hold(old, &error)) {
    leftovers_.push_back(std::move(hold));
    return "";
  }
  if (!tree_.RemoveTree(old, &error)) {
    return "wrenbic-html: warning: the old site, moved to " + old +
           ", could not be removed: " + std::strerror(error);
  }
  return "";
}

}  // namespace wrenbic
