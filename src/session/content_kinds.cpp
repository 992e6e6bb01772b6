/*
 * Reads a listed file whole into memory through its engine and lets a content detector name it.
 * The caller's facts are assigned only after every check has passed.
 */
#include "session/content_kinds.h"

#include <array>
#include <cstring>

#include "content/detection.h"
#include "platform/file_types.h"
#include "session/name_filter.h"

namespace tovane {

bool ExtensionSaysNothing(const std::string& name) { return !ExtensionKnown(ExtensionOf(name)); }

bool KindByContent(FileSystemEngine& engine, const FoundEntry& entry, ContentFacts* facts) {
  if (entry.isFolder || entry.size == 0 || entry.size > kMostBytesNamedByContent) return false;
  EntryData data;
  // The size is tested again because this one comes from reading the entry now, not from the list.
  if (engine.ReadEntry(entry, &data) != kOk || data.isFolder || data.size == 0 || data.size > kMostBytesNamedByContent)
    return false;
  MemorySink sink;
  sink.LimitTo(static_cast<size_t>(kMostBytesNamedByContent));
  if (engine.CopyData(entry, data, sink, nullptr) != kOk) return false;
  const std::vector<uint8_t>& bytes = sink.bytes();
  std::array<uint8_t, kHeadBytes> head{};
  // A file shorter than the head leaves the remaining bytes zero; taking the smaller size keeps
  // the copy inside both buffers.
  std::memcpy(head.data(), bytes.data(), std::min(bytes.size(), head.size()));
  SpanSource source(bytes);
  Detection found;
  // What follows the file's own end (a block's padding) does not unname it;
  // a structure that breaks does.
  if (!DetectAt(source, 0, head, &found) || found.broken || found.length == 0 || !found.facts.Present())
    return false;
  *facts = found.facts;
  return true;
}

}  // namespace tovane
