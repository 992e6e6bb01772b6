/*
 * Builds the texts that tell of a disk's partitions, their sizes and the faults found in its
 * layout. The functions return strings and print nothing, so the caller decides where a text goes.
 * Most take a string from the table and fill in values, whose order in the braces belongs to that
 * string: changing one means changing the other. Small helpers turn defects, numbers and
 * partitions into the parts that the longer sentences share.
 */
#include "cli/volume_texts.h"

#include <cstdio>

#include "ui/message_port.h"
#include "ui/string_table.h"

namespace tovane::cli {
namespace {

// None leaves the switch and shares the last return with values outside the enum. There is no
// default label, so a compiler that checks switches can point out a defect added without a text.
std::string DefectText(GptDefect defect) {
  switch (defect) {
    case GptDefect::NoSignature: return UiString(kStrGptNoSignature);
    case GptDefect::BadHeaderSize: return UiString(kStrGptBadHeaderSize);
    case GptDefect::BadHeaderCrc: return UiString(kStrGptBadHeaderCrc);
    case GptDefect::WrongPlace: return UiString(kStrGptWrongPlace);
    case GptDefect::EntriesOutOfRange: return UiString(kStrGptEntriesOutOfRange);
    case GptDefect::EntriesUnreadable: return UiString(kStrGptEntriesUnreadable);
    case GptDefect::BadEntriesCrc: return UiString(kStrGptBadEntriesCrc);
    case GptDefect::Unreadable: return UiString(kStrGptUnreadable);
    case GptDefect::None: break;
  }
  return UiString(kStrGptSound);
}

std::string Number(uint64_t n) { return std::to_string(n); }

std::string Described(const Partition& p) {
  // A label is the volume's own name: quoted the same in every language.
  std::string fileSystem = FileSystemName(p.fs.kind);
  // Without a label the name stands alone, with no empty quotes after it.
  if (!p.fs.label.empty()) fileSystem += " \"" + p.fs.label + "\"";
  return UiFormat(kStrVolDescribed, {Number(p.index), fileSystem, SizeText(p.size), Number(p.start)});
}

}  // namespace

// Column 0 is the number sign and columns 1 to 5 take kHeadings[0] to kHeadings[4]. Any other
// column, a negative one included, gives an empty string. A new heading needs the limit of 6
// raised as well.
std::string VolumeColumnHeading(int column) {
  static const int kHeadings[] = {kStrVolColStart, kStrVolColSize, kStrVolColType, kStrVolColFileSystem,
                                  kStrVolColLabel};
  if (column == 0) return "#";
  return column > 0 && column < 6 ? UiString(kHeadings[column - 1]) : std::string();
}

// Only these two kinds are words to translate; the others go by the file system's own name.
std::string FileSystemText(FileSystemKind kind) {
  if (kind == FileSystemKind::Empty) return UiString(kStrVolFsEmpty);
  if (kind == FileSystemKind::Unknown) return UiString(kStrVolFsUnknown);
  return FileSystemName(kind);
}

std::string SizeText(uint64_t bytes) {
  // Unit symbols are the same in every language; "bytes" is a word.
  static const char* const kUnits[] = {"", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  // Below 1024 the exact count is given, so the empty first entry of kUnits is not reached.
  if (bytes < 1024) return UiFormat(kStrVolBytes, {Number(bytes)});
  double value = static_cast<double>(bytes);
  int unit = 0;
  // Each step divides by 1024 and moves one unit on: 1536 bytes take one step and read 1.5 KiB.
  // The limit of 6 also keeps unit inside kUnits.
  while (value >= 1024 && unit < 6) {  // at most six steps: 2^64 bytes are 16 EiB
    value /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
  return text;
}

// What note.value holds depends on the kind: it is a number put into the sentence for most, and a
// Result code for Unreadable. Some kinds do not use it, so a new kind must be written here to
// match the code that makes the note.
std::string NoteText(const LayoutNote& note, const DiskLayout& layout) {
  const std::string partition = std::to_string(note.partition);
  switch (note.kind) {
    case LayoutNote::Kind::GptBackupUsed:
      return UiFormat(kStrNoteGptBackupUsed, {DefectText(note.defect), Number(note.value)});
    case LayoutNote::Kind::GptUnreadable:
      // Both copies of the table are explained here, the main one first and the backup second.
      return UiFormat(kStrNoteGptUnreadable, {DefectText(note.defect), DefectText(note.backupDefect)});
    case LayoutNote::Kind::GptWithoutProtectiveMbr: return UiString(kStrNoteGptWithoutProtectiveMbr);
    case LayoutNote::Kind::ExtendedLoop: return UiFormat(kStrNoteExtendedLoop, {Number(note.value)});
    case LayoutNote::Kind::ExtendedTooLong: return UiFormat(kStrNoteExtendedTooLong, {Number(note.value)});
    case LayoutNote::Kind::ExtendedBroken: return UiFormat(kStrNoteExtendedBroken, {Number(note.value)});
    case LayoutNote::Kind::PastEnd:
      // Finds the partition by its index, which need not be its position in the list. A size of 0
      // picks the text for one that starts past the end. With another size, or when the partition
      // is not listed, the text says how far it reaches.
      for (const Partition& p : layout.partitions)
        if (p.index == note.partition && p.size == 0) return UiFormat(kStrNoteStartsPastEnd, {partition});
      return UiFormat(kStrNoteReachesPastEnd, {partition, Number(note.value)});
    case LayoutNote::Kind::BadEntry: return UiFormat(kStrNoteBadEntry, {partition});
    // The other partition comes first here and the note's own second.
    case LayoutNote::Kind::Overlap: return UiFormat(kStrNoteOverlap, {std::to_string(note.other), partition});
    case LayoutNote::Kind::Unreadable:
      return UiFormat(kStrNotePartitionUnreadable, {partition, ResultText(static_cast<Result>(note.value))});
    case LayoutNote::Kind::FileSystemLarger:
      return UiFormat(kStrNoteFileSystemLarger, {partition, Number(note.value)});
  }
  return {};
}

std::string ChosenVolumeText(const std::string& source, const Partition& partition) {
  return UiFormat(kStrVolChosen, {source, Described(partition)});
}

std::string SeveralVolumesText(const std::string& source) { return UiFormat(kStrVolSeveral, {source}); }

std::string NoReadableVolumeText(const std::string& source) { return UiFormat(kStrVolNoneReadable, {source}); }

std::string NoPartitionTableText(const std::string& source) { return UiFormat(kStrVolNoPartitionTable, {source}); }

std::string NoSuchPartitionText(const std::string& source, int index) {
  return UiFormat(kStrVolNoSuchPartition, {source, std::to_string(index)});
}

std::string UnusualExtendedText(uint64_t lba) { return UiFormat(kStrNoteExtendedUnusual, {Number(lba)}); }

// Takes the index before the source, the reverse of NoSuchPartitionText.
std::string PartitionPastEndText(const std::string& source, int index) {
  return UiFormat(kStrVolPartitionPastEnd, {std::to_string(index), source});
}

// fileSystem is used as a string and must not be null.
std::string UnreadablePartitionText(int index, const char* fileSystem) {
  return UiFormat(kStrVolUnreadablePartition, {std::to_string(index), fileSystem});
}

std::string OffsetPastEndText(const std::string& source, uint64_t offset, uint64_t size) {
  return UiFormat(kStrVolOffsetPastEnd, {Number(offset), source, Number(size)});
}

// The code arrives as a plain int and is cast back to Result, so it has to be one of its values
// for ResultText to word it.
std::string CannotReadSourceText(const std::string& source, int code) {
  return UiFormat(kStrVolCannotRead, {source, ResultText(static_cast<Result>(code))});
}

}  // namespace tovane::cli
