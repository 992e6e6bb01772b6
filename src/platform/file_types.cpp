#include "platform/file_types.h"

#include <map>
#include <mutex>

namespace tovane {

bool LookupFileType(const std::string& extension, FileTypeInfo* info) {
  // A scan asks for the same extensions over and over; the desktop's answer
  // for one does not change while the program runs.
  static std::mutex mutex;
  static std::map<std::string, FileTypeInfo> cache;
  std::lock_guard<std::mutex> lock(mutex);
  if (auto it = cache.find(extension); it != cache.end()) {
    *info = it->second;
    return true;
  }
  FileTypeInfo found;
  if (!AskFileType(extension, &found)) return false;
  cache.emplace(extension, found);
  *info = found;
  return true;
}

bool ExtensionKnown(const std::string& extension) {
  static std::mutex mutex;
  static std::map<std::string, bool> cache;
  std::lock_guard<std::mutex> lock(mutex);
  if (auto it = cache.find(extension); it != cache.end()) return it->second;
  const bool known = AskExtensionKnown(extension);
  // A scan of random names would grow the cache without end: past a bound
  // answers are asked afresh.
  if (cache.size() < 4096) cache.emplace(extension, known);
  return known;
}

}  // namespace tovane
