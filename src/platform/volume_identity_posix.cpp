#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <fstream>
#include <string>

#include "platform/volume_identity.h"

namespace tovane {
namespace {

// The whole-disk device of a partition, from sysfs ("8:1" → "8:0"); the
// device itself when it is not a partition.
dev_t DiskOf(dev_t device) {
  const std::string base = "/sys/dev/block/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
  std::ifstream partition(base + "/partition");
  if (!partition) return device;
  std::ifstream parent(base + "/../dev");
  unsigned maj = 0, min = 0;
  char colon = 0;
  if (parent >> maj >> colon >> min && colon == ':') return makedev(maj, min);
  return device;
}

// The block device a path's file system lives on, as an rdev; 0 when the
// path is not on a block device (tmpfs, overlay, ...).
bool FileSystemDevice(const std::string& path, dev_t* device) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return false;
  *device = st.st_dev;
  return true;
}

}  // namespace

bool VolumeHoldsSystem(const std::string& devicePath) {
  struct stat source {};
  if (stat(devicePath.c_str(), &source) != 0 || !S_ISBLK(source.st_mode)) return false;
  dev_t root = 0;
  if (!FileSystemDevice("/", &root)) return false;
  return source.st_rdev == root || source.st_rdev == DiskOf(root);
}

bool PathIsOnVolume(const std::string& path, const std::string& devicePath) {
  struct stat source {};
  if (stat(devicePath.c_str(), &source) != 0) return false;
  dev_t destination = 0;
  if (!FileSystemDevice(path, &destination)) return false;
  if (S_ISBLK(source.st_mode)) return destination == source.st_rdev || DiskOf(destination) == source.st_rdev;
  // An image file cannot hold the destination's file system, but the
  // destination may be on the file system that holds the image: writing
  // there does not touch the image's bytes.
  return false;
}

}  // namespace tovane
