#pragma once
// `tovane volumes SOURCE`, and the choice of the volume inside a whole-disk
// SOURCE that scan, recover and wipe work on.

#include <ostream>

#include "disk/source.h"
#include "cli/cli_options.h"
#include "disk/disk_layout.h"

namespace tovane::cli {

// The volumes of a layout as the three formats print them. JSON keys:
// index, start, size, type, filesystem, label.
void WriteVolumesTable(std::ostream& out, const DiskLayout& layout);
void WriteVolumesTsv(std::ostream& out, const DiskLayout& layout);
void WriteVolumesJson(std::ostream& out, const DiskLayout& layout);
// Every note of the layout, one "tovane: note: ..." line each.
void WriteNotes(std::ostream& out, const DiskLayout& layout);

// Runs `tovane volumes`: the list on stdout, notes on stderr. Exit status.
int RunVolumes(const Options& options);

// Returned by ChooseVolume when the command goes on.
inline constexpr int kGoOn = -1;

// What scan, recover and wipe open: `--offset`, `--partition`, the one
// readable volume of a whole disk (said on `err`), or the SOURCE as it is
// when it holds no partition table (or cannot be read: the scan then says
// why, as for any volume). Returns kGoOn with `drive` set, or the exit
// status when there is nothing to choose: kExitUsage for several volumes or
// a partition that is not there, kExitFailed for none that can be read;
// `err` then says why, with the volumes table.
int ChooseVolume(const Options& options, std::ostream& err, SourceChoice* drive);

}  // namespace tovane::cli
