#include "cli/volume_texts.h"

#include <cstdio>

#include "platform/system_error.h"

namespace tovane::cli {
namespace {

const char* DefectText(GptDefect defect) {
  switch (defect) {
    case GptDefect::NoSignature: return "no signature";
    case GptDefect::BadHeaderSize: return "bad header size";
    case GptDefect::BadHeaderCrc: return "bad header CRC";
    case GptDefect::WrongPlace: return "it names another LBA as its own";
    case GptDefect::EntriesOutOfRange: return "entry size, count or place out of range";
    case GptDefect::EntriesUnreadable: return "its entries cannot be read";
    case GptDefect::BadEntriesCrc: return "bad CRC of its entries";
    case GptDefect::Unreadable: return "cannot be read";
    case GptDefect::None: break;
  }
  return "sound";
}

std::string Number(uint64_t n) { return std::to_string(n); }

std::string Described(const Partition& p) {
  std::string text = "partition " + std::to_string(p.index) + ", " + FileSystemName(p.fs.kind);
  if (!p.fs.label.empty()) text += " \"" + p.fs.label + "\"";
  return text + ", " + SizeText(p.size) + " at byte " + Number(p.start);
}

}  // namespace

const char* VolumeColumnHeading(int column) {
  static const char* const kHeadings[] = {"#", "start", "size", "type", "file system", "label"};
  return column >= 0 && column < 6 ? kHeadings[column] : "";
}

std::string SizeText(uint64_t bytes) {
  static const char* const kUnits[] = {"bytes", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  if (bytes < 1024) return Number(bytes) + " bytes";
  double value = static_cast<double>(bytes);
  int unit = 0;
  while (value >= 1024 && unit < 6) {  // at most six steps: 2^64 bytes are 16 EiB
    value /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
  return text;
}

std::string NoteText(const LayoutNote& note, const DiskLayout& layout) {
  const std::string partition = "partition " + std::to_string(note.partition);
  switch (note.kind) {
    case LayoutNote::Kind::GptBackupUsed:
      return std::string("the primary GPT header is damaged (") + DefectText(note.defect) +
             "); the backup header at LBA " + Number(note.value) + " was read instead";
    case LayoutNote::Kind::GptUnreadable:
      return std::string("neither GPT header can be used (primary: ") + DefectText(note.defect) +
             "; backup: " + DefectText(note.backupDefect) + ")";
    case LayoutNote::Kind::GptWithoutProtectiveMbr:
      return "a GPT was read although no protective MBR announces it";
    case LayoutNote::Kind::ExtendedLoop:
      return "the chain of logical partitions loops back to LBA " + Number(note.value) + "; it was read up to there";
    case LayoutNote::Kind::ExtendedTooLong:
      return "the chain of logical partitions goes on past " + Number(note.value) +
             " boot records; the rest was not read";
    case LayoutNote::Kind::ExtendedBroken:
      return "the chain of logical partitions breaks at LBA " + Number(note.value) +
             " (outside its extended partition, unreadable, or not a boot record)";
    case LayoutNote::Kind::PastEnd:
      for (const Partition& p : layout.partitions)
        if (p.index == note.partition && p.size == 0) return partition + " starts past the end of the disk";
      return partition + " reaches past the end of the disk (its entry claims " + Number(note.value) +
             " bytes); it is cut where the disk ends";
    case LayoutNote::Kind::BadEntry:
      return "partition entry " + std::to_string(note.partition) +
             " is invalid (it ends before it starts, or beyond 64-bit offsets); it is left out";
    case LayoutNote::Kind::Overlap:
      return "partitions " + std::to_string(note.other) + " and " + std::to_string(note.partition) + " overlap";
    case LayoutNote::Kind::Unreadable:
      return partition + " cannot be read: " + SystemErrorText(static_cast<int>(note.value));
    case LayoutNote::Kind::FileSystemLarger:
      return "the file system of " + partition + " says it spans " + Number(note.value) +
             " bytes, more than the partition holds";
  }
  return {};
}

std::string ChosenVolumeText(const std::string& source, const Partition& partition) {
  return source + " holds one volume tovane can read: " + Described(partition) + "; using it";
}

std::string SeveralVolumesText(const std::string& source) {
  return source + " holds several volumes; choose one with --partition N:";
}

std::string NoReadableVolumeText(const std::string& source) {
  return source + " holds no volume tovane can read (NTFS, FAT or exFAT):";
}

std::string NoPartitionTableText(const std::string& source) {
  return source + " has no partition table; --partition needs one (--offset BYTES names a volume anywhere)";
}

std::string NoSuchPartitionText(const std::string& source, int index) {
  return source + " has no partition " + std::to_string(index) + ":";
}

std::string PartitionPastEndText(const std::string& source, int index) {
  return "partition " + std::to_string(index) + " starts past the end of " + source;
}

std::string UnreadablePartitionText(int index, const char* fileSystem) {
  return "partition " + std::to_string(index) + " holds " + fileSystem + ", which tovane cannot read";
}

std::string OffsetPastEndText(const std::string& source, uint64_t offset, uint64_t size) {
  return "--offset " + Number(offset) + " lies at or past the end of " + source + " (" + Number(size) + " bytes)";
}

std::string CannotReadSourceText(const std::string& source, int code) {
  return "cannot read " + source + ": " + SystemErrorText(code);
}

}  // namespace tovane::cli
