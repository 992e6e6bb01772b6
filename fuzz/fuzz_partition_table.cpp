// The partition-table reader: the input is the start of a 4 MiB disk (its
// MBR, extended boot records, GPT headers and entries, boot sectors); the
// rest reads as zeros. Whatever the tables claim, every partition listed
// with bytes lies on the disk, every note names a partition that is there, and every
// text the command line prints about them is UTF-8.

#include <sstream>

#include "cli/volume_texts.h"
#include "cli/volumes_command.h"
#include "disk/disk_layout.h"
#include "finding/registry.h"
#include "fuzz_support.h"
#include "platform/text.h"

using namespace tovane;
using namespace tovane::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto disk = std::make_shared<InputVolume>(std::span<const uint8_t>(data, size));
  DiskLayout layout;
  FUZZ_CHECK(ReadDiskLayout(disk, ProbeFileSystem, &layout) == kOk);
  FUZZ_CHECK(layout.sectorSize == 512 || layout.sectorSize == 4096);
  if (layout.table == TableKind::None) FUZZ_CHECK(layout.partitions.size() == 1 && layout.partitions[0].start == 0);
  // Four primaries, the logical ones of the chains, or a 1 MiB entry array.
  FUZZ_CHECK(layout.partitions.size() <= 4 + 4 * kMaxLogicalPartitions + kMaxGptEntryBytes / 128);

  const uint64_t diskSize = disk->Size();
  for (const Partition& p : layout.partitions) {
    // One that starts past the end keeps the start its entry claims, with no bytes.
    FUZZ_CHECK(p.size == 0 || (p.start < diskSize && p.size <= diskSize - p.start));
    FUZZ_CHECK(p.size > 0 || p.fs.kind == FileSystemKind::Unknown);
    FUZZ_CHECK(IsValidUtf8(p.type) && IsValidUtf8(p.fs.label));
  }
  for (const LayoutNote& note : layout.notes) {
    if (note.kind == LayoutNote::Kind::PastEnd || note.kind == LayoutNote::Kind::Overlap ||
        note.kind == LayoutNote::Kind::FileSystemLarger) {
      bool found = false;
      for (const Partition& p : layout.partitions) found = found || p.index == note.partition;
      FUZZ_CHECK(found);
    }
    FUZZ_CHECK(!cli::NoteText(note, layout).empty());
  }
  std::ostringstream json, table;
  cli::WriteVolumesJson(json, layout);
  cli::WriteVolumesTable(table, layout);
  FUZZ_CHECK(IsValidUtf8(json.str()) && IsValidUtf8(table.str()));
  return 0;
}
