#pragma once
// The kind of a listed file whose name says nothing of it (no extension,
// or one nobody knows: DFTT's "file7.hmm" is a JPEG), named from its own
// bytes by the content search's detectors.

#include "found/content_facts.h"
#include "found/file_system_engine.h"

namespace tovane {

// Files larger than this are not read to be named: a detector reads a
// file whole to tell it.
inline constexpr uint64_t kMostBytesNamedByContent = uint64_t{8} << 20;

// Whether the name's extension is one no file type is known by.
bool ExtensionSaysNothing(const std::string& name);

// Reads the entry's data through `engine` and, when a detector knows its
// start and its structure does not break before its end, fills `facts`.
// False otherwise, `facts` left alone.
bool KindByContent(FileSystemEngine& engine, const FoundEntry& entry, ContentFacts* facts);

}  // namespace tovane
