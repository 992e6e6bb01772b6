#pragma once
// The file systems Tovane reads, one line each: how to recognise one from a
// volume's first sectors and how to open its engine. Recognition asks every
// line; a volume that two of them claim (or that one claims and a file
// system no engine reads claims too, as BitLocker To Go keeps a FAT boot
// sector) is refused rather than guessed at.

#include <memory>
#include <span>
#include <vector>

#include "finding/engine_with_finders.h"
#include "found/entry_finder.h"
#include "found/file_system_engine.h"
#include "found/recognition.h"

namespace tovane {

struct FileSystemType {
  const char* name;
  RecogniseFn recognise;
  // Opens the engine on the volume. 0, or the code that keeps it from
  // being read (what it has to tell on the way goes to `events`).
  Result (*open)(VolumeHandle volume, EventSink* events, std::unique_ptr<FileSystemEngine>* out);
};

// The registry: every engine, in no order that matters.
std::span<const FileSystemType> FileSystemRegistry();

// The finders of entries no file system names any more, one line each, in
// the order they run.
struct FinderType {
  const char* name;
  OpenFinderFn open;
};
std::span<const FinderType> FinderRegistry();

// Opens the engine of `type` on the volume with every finder that has
// something to look for beside it. 0, or the engine's code (a finder that
// cannot open is left out, and what it has to say goes to `events`).
Result OpenEngineWithFinders(const FileSystemType& type, const VolumeHandle& volume, EventSink* events,
                             std::unique_ptr<EngineWithFinders>* out);

// The same for a source where no file system could be read: an engine that
// lists nothing and gives the whole source to the content search.
Result OpenRawWithFinders(const VolumeHandle& volume, EventSink* events, std::unique_ptr<EngineWithFinders>* out);

// What a volume holds, told by every engine's recognition and the probes
// of the file systems no engine reads.
struct VolumeProbe {
  // The file system shown for the volume, with its size and label: the one
  // claim, or where several claim it the first of them.
  FileSystemInfo info;
  // The engine that reads it; null when none does, or when several claim
  // the volume.
  const FileSystemType* type = nullptr;
  // Every kind that claimed the volume (more than one: refused).
  std::vector<FileSystemKind> claims;
};

// Reads the volume's first sectors and asks every claimant. 0, or the read
// error of the first sector (the probe then says Unknown).
Result ProbeVolume(Volume& volume, VolumeProbe* out);

// The same, for the disk layer: the file system and label alone.
Result ProbeFileSystem(Volume& volume, FileSystemInfo* out);

}  // namespace tovane
