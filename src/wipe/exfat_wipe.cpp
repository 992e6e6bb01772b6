// The exFAT wipe: each selected row's entry set and the free clusters of its
// data. A deleted folder's clusters hold the sets of what it held, so the
// rows listed inside a selected folder are wiped with it, and before it:
// once its clusters are zeros, their sets could no longer be found, and
// their data would stay on the volume under rows that can do nothing.

#include <algorithm>
#include <map>

#include "platform/result_codes.h"
#include "rows/row_keys.h"
#include "rows/row_read.h"
#include "ui/string_table.h"
#include "wipe/wipe_command.h"

namespace tovane {
namespace {

constexpr int64_t kProgressLimit = 0x7FFFFFFF;

// The rows a run wipes, in order: the selected ones in list order, each
// selected folder after the rows listed inside it (depth first). Each row
// comes once.
std::vector<size_t> WipeOrder(const std::vector<ListedRow>& rows) {
  std::map<std::string, std::vector<size_t>> byFolder;
  for (size_t r = 0; r < rows.size(); ++r) byFolder[rows[r].cells[kColFolder]].push_back(r);
  std::vector<bool> taken(rows.size(), false);
  std::vector<size_t> order;
  struct Visit {
    size_t row;
    const std::vector<size_t>* children;
    size_t next;
  };
  auto childrenOf = [&](size_t r) -> const std::vector<size_t>* {
    if (RowSize(rows[r].cells)) return nullptr;  // a file: its size column is filled
    const auto it = byFolder.find(ChildFolderText(rows[r].cells[kColFolder], rows[r].cells[kColName]));
    return it == byFolder.end() ? nullptr : &it->second;
  };
  for (size_t start = 0; start < rows.size(); ++start) {
    if (!rows[start].selected || taken[start]) continue;
    taken[start] = true;
    std::vector<Visit> stack{{start, childrenOf(start), 0}};
    // Every row is pushed once at most (taken), so the walk ends.
    while (!stack.empty()) {
      Visit& top = stack.back();
      if (top.children && top.next < top.children->size()) {
        const size_t child = (*top.children)[top.next++];
        if (taken[child]) continue;
        taken[child] = true;
        stack.push_back({child, childrenOf(child), 0});
        continue;
      }
      order.push_back(top.row);
      stack.pop_back();
    }
  }
  return order;
}

}  // namespace

int WipeCommand::ExfatRun() {
  MessagePort& messages = *ports_.messages;
  VolumeHandle volume;
  if (!ConfirmAndLock(&volume)) return 1;
  ExfatVolume& exfat = scanned_.exfat;
  // The geometry stays as loaded; the engine reads the allocation bitmap
  // again for each set, so what changed since the scan is respected.
  exfat.ReplaceVolume(volume);

  EnableCommandButtons(false);
  int result = 0;
  for (const size_t row : WipeOrder(m_runRows)) {
    const RowCells& cells = m_runRows[row].cells;
    ports_.copyProgress->SetRange(
        0, static_cast<int64_t>(std::min<uint64_t>(RowSize(cells).value_or(0), kProgressLimit)));
    ports_.copyProgress->SetPosition(0);
    ExfatRowKeys keys;
    const Result code = !DecodeKeys(cells, &keys)
                            ? kErrInvalidParameter
                            : exfat.WipeEntrySet(keys.firstCluster, keys.setCluster, keys.setOffset,
                                                 ports_.copyProgress);
    ports_.copyProgress->SetPosition(0);
    if (code == kResultRecordUnusable) {
      // The set is not the one listed any more, or a live file's now:
      // nothing was written. The other rows do not depend on it.
      messages.Warn(UiFormat(kStrExfatWipeNotThere, {ChildFolderText(cells[kColFolder], cells[kColName])}));
      result = 1;
      continue;
    }
    if (code != kOk) {
      ShowSystemError(messages, code);
      result = 1;
      break;
    }
    // The row is found by its id: a sort may have moved it.
    ports_.list->DeleteRowById(m_runRows[row].id);
  }
  EnableCommandButtons(true);
  Unlock(volume);
  return result;
}

}  // namespace tovane
