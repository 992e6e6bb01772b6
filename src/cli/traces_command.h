#pragma once
// tovane traces: what the volume keeps of files beside its entries (the
// change journal's creations, renames and deletions), each with the row of
// the scan that holds the file's data where one does.

#include "cli/cli_options.h"
#include "disk/source.h"

namespace tovane::cli {

int RunTraces(const Options& options, const SourceChoice& source);

}  // namespace tovane::cli
