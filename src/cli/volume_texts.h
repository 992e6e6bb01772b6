#pragma once
// The command line's own texts about disks, partitions and volumes, from the
// string table in the language chosen at start. File-system and partition
// type names are names and stay as they are.

#include <cstdint>
#include <string>

#include "disk/disk_layout.h"

namespace tovane::cli {

// The heading of the volumes table (index, start, size, type, file system, label).
std::string VolumeColumnHeading(int column);

// The file-system column of the table: the name, or a word for a volume of
// zeros and for one we do not recognise.
std::string FileSystemText(FileSystemKind kind);

// "16.0 MiB"; under 1 KiB "512 bytes"
std::string SizeText(uint64_t bytes);

// One line about damage or oddities of the partition table.
std::string NoteText(const LayoutNote& note, const DiskLayout& layout);
// An extended boot record laid out by hand, at `lba`: every slot was read.
std::string UnusualExtendedText(uint64_t lba);

// What the scan, recovery or wipe of a whole-disk SOURCE says about the
// volume it chose, or why it chose none.
std::string ChosenVolumeText(const std::string& source, const Partition& partition);
std::string SeveralVolumesText(const std::string& source);
std::string NoReadableVolumeText(const std::string& source);
std::string NoPartitionTableText(const std::string& source);
std::string NoSuchPartitionText(const std::string& source, int index);
std::string PartitionPastEndText(const std::string& source, int index);
std::string UnreadablePartitionText(int index, const char* fileSystem);
std::string OffsetPastEndText(const std::string& source, uint64_t offset, uint64_t size);
std::string CannotReadSourceText(const std::string& source, int code);

}  // namespace tovane::cli
