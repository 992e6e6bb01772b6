/*
 * Lists the volumes of a source as a table, TSV or JSON, and picks the byte range that a scan,
 * recovery or wipe works on. Both entry points open the source read-only and read its layout with
 * the file-system probe. RunVolumes then prints the layout, while ChooseVolume narrows it to one
 * partition and stores that start and size in the caller's SourceChoice. Messages go to an error
 * stream, so standard output holds the list alone.
 */
#include "cli/volumes_command.h"

#include <iostream>

#include "cli/output_text.h"
#include "cli/volume_texts.h"
#include "finding/registry.h"
#include "platform/result_codes.h"
#include "platform/volume_identity.h"
#include "ui/string_table.h"

namespace tovane::cli {
namespace {

// The TSV heading is printed from these, so their order must match the fields WriteVolumesTsv
// writes. WriteVolumesJson spells the same keys itself, and a change here has to be repeated
// there.
constexpr const char* kJsonKeys[] = {"index", "start", "size", "type", "filesystem", "label"};

// Options named a window: the volume at `--offset`, up to SOURCE's end.
int ChooseOffset(const Options& options, std::ostream& err, SourceChoice* drive) {
  VolumeHandle source;
  // The offset is refused only when the size is known: if the source does not open, or reports
  // size 0, the offset is taken as given. With a size of 1000, offset 999 passes and 1000 is
  // refused.
  if (OpenVolume(options.source, VolumeAccess::ReadOnly, &source) == kOk && source->Size() != 0 &&
      options.offset >= source->Size()) {
    err << "tovane: " << OffsetPastEndText(options.source, options.offset, source->Size()) << "\n";
    return kExitUsage;
  }
  drive->offset = options.offset;
  return kGoOn;
}

const Partition* ChoosePartition(const Options& options, const DiskLayout& layout, std::ostream& err, int* status) {
  // Partition 0 means that none was named.
  if (options.partition != 0) {
    for (const Partition& p : layout.partitions) {
      if (p.index != options.partition) continue;
      if (p.size == 0) {
        err << "tovane: " << PartitionPastEndText(options.source, p.index) << "\n";
        *status = kExitFailed;
        return nullptr;
      }
      // What the engines would only call an unknown file system is named.
      if (!p.fs.engineReads && p.fs.kind != FileSystemKind::Unknown && p.fs.kind != FileSystemKind::Empty) {
        err << "tovane: " << UnreadablePartitionText(p.index, FileSystemName(p.fs.kind)) << "\n";
        *status = kExitFailed;
        return nullptr;
      }
      // A named partition whose file system is unknown or empty gets here too, so naming it
      // overrides the stricter test used for the automatic choice.
      return &p;
    }
    err << "tovane: " << NoSuchPartitionText(options.source, options.partition) << "\n";
    WriteVolumesTable(err, layout);
    *status = kExitUsage;
    return nullptr;
  }
  // Ends up at the last match, so it is used only when the count is exactly 1. It points into
  // `layout.partitions`, and the layout must outlive the returned pointer.
  const Partition* readable = nullptr;
  int count = 0;
  for (const Partition& p : layout.partitions) {
    if (!p.fs.engineReads || p.size == 0) continue;
    readable = &p;
    ++count;
  }
  if (count == 1) {
    err << "tovane: " << ChosenVolumeText(options.source, *readable) << "\n";
    return readable;
  }
  err << "tovane: " << (count == 0 ? NoReadableVolumeText(options.source) : SeveralVolumesText(options.source))
      << "\n";
  WriteVolumesTable(err, layout);
  *status = count == 0 ? kExitFailed : kExitUsage;
  return nullptr;
}

}  // namespace

void WriteVolumesTable(std::ostream& out, const DiskLayout& layout) {
  std::vector<std::vector<std::string>> lines(1);
  for (int c = 0; c < 6; ++c) lines[0].push_back(VolumeColumnHeading(c));
  for (const Partition& p : layout.partitions) {
    // Without a partition table the index and type mean nothing and show as dashes; TSV and JSON
    // still write the stored values.
    const bool table = layout.table != TableKind::None;
    lines.push_back({table ? std::to_string(p.index) : "-", std::to_string(p.start), SizeText(p.size),
                     table ? p.type : "-", FileSystemText(p.fs.kind), p.fs.label});
  }
  // Numbers on the right.
  WriteColumns(out, lines, {true, true, true});
}

void WriteVolumesTsv(std::ostream& out, const DiskLayout& layout) {
  for (size_t c = 0; c < std::size(kJsonKeys); ++c) out << (c ? "\t" : "") << kJsonKeys[c];
  out << '\n';
  for (const Partition& p : layout.partitions)
    out << p.index << '\t' << p.start << '\t' << p.size << '\t' << TsvEscape(p.type) << '\t'
        << FileSystemName(p.fs.kind) << '\t' << TsvEscape(p.fs.label) << '\n';
}

void WriteVolumesJson(std::ostream& out, const DiskLayout& layout) {
  out << "[";
  // Written before each object and changed to a comma after the first, so no comma trails. An
  // empty layout gives `[]`.
  const char* separator = "\n ";
  for (const Partition& p : layout.partitions) {
    out << separator << "{\"index\": " << p.index << ", \"start\": " << p.start << ", \"size\": " << p.size
        << ", \"type\": " << JsonString(p.type) << ", \"filesystem\": " << JsonString(FileSystemName(p.fs.kind))
        << ", \"label\": " << JsonString(p.fs.label) << "}";
    separator = ",\n ";
  }
  out << (layout.partitions.empty() ? "]\n" : "\n]\n");
}

void WriteNotes(std::ostream& out, const DiskLayout& layout) {
  for (const LayoutNote& note : layout.notes)
    out << "tovane: " << UiString(kStrCliNote) << NoteText(note, layout) << "\n";
  for (const uint64_t lba : layout.unusualExtendedRecords)
    out << "tovane: " << UiString(kStrCliNote) << UnusualExtendedText(lba) << "\n";
}

int RunVolumes(const Options& options) {
  VolumeHandle source;
  DiskLayout layout;
  int code = OpenVolume(options.source, VolumeAccess::ReadOnly, &source);
  // Runs only after a successful open, so `code` keeps the first failure for the message.
  if (code == kOk) code = ReadDiskLayout(source, ProbeFileSystem, &layout);
  if (code != kOk) {
    std::cerr << "tovane: " << CannotReadSourceText(options.source, code) << "\n";
    return kExitFailed;
  }
  WriteNotes(std::cerr, layout);
  switch (options.format) {
    case OutputFormat::Table: WriteVolumesTable(std::cout, layout); break;
    case OutputFormat::Tsv: WriteVolumesTsv(std::cout, layout); break;
    case OutputFormat::Json: WriteVolumesJson(std::cout, layout); break;
  }
  std::cout.flush();
  return kExitOk;
}

int ChooseVolume(const Options& options, std::ostream& err, SourceChoice* drive) {
  *drive = SourceChoice{options.driveLetter, options.source, VolumeHoldsSystem(options.source)};
  // An offset outranks a partition number, and offset 0 is the source as it is, without reading
  // any layout. The choice was filled in above, so an early kGoOn leaves it usable.
  if (options.offsetGiven) return options.offset == 0 ? kGoOn : ChooseOffset(options, err, drive);
  VolumeHandle source;
  DiskLayout layout;
  if (OpenVolume(options.source, VolumeAccess::ReadOnly, &source) != kOk || ReadDiskLayout(source, ProbeFileSystem, &layout) != kOk)
    return kGoOn;
  if (layout.table == TableKind::None) {
    if (options.partition == 0) return kGoOn;
    err << "tovane: " << NoPartitionTableText(options.source) << "\n";
    return kExitUsage;
  }
  WriteNotes(err, layout);
  int status = kGoOn;
  const Partition* chosen = ChoosePartition(options, layout, err, &status);
  if (chosen == nullptr) return status;
  drive->offset = chosen->start;
  drive->size = chosen->size;
  return kGoOn;
}

}  // namespace tovane::cli
