// The change journal, read once per scan: $Extend\$UsnJrnl is known by its
// name and parent while the MFT streams past, and its $J stream is read
// after the pass, run by run. Journals are sparse (only the last part of
// the stream has clusters) and may be many GiB long: sparse runs are
// counted, never read, and nothing is held but the deletions.

#include <algorithm>

#include "ntfs/ntfs_drive.h"
#include "ntfs/ntfs_layout.h"
#include "platform/le_reader.h"

namespace tovane {
namespace {

constexpr uint64_t kExtendRecord = 11;
// The most of $J read at once.
constexpr size_t kJournalPiece = size_t{1} << 20;
// "$UsnJrnl" as UTF-16LE.
constexpr char kJournalName[] = "$UsnJrnl";
constexpr size_t kJournalNameUnits = sizeof kJournalName - 1;
constexpr uint8_t kStreamName[] = {'$', 0, 'J', 0};

}  // namespace

bool CNTFSDrive::MayBeJournalRecord(std::span<const uint8_t> onDisk) {
  // Only the first sector is read as it lies: the update sequence changes
  // its last two bytes, and no field read here is taken from them.
  const size_t limit = std::min<size_t>(onDisk.size(), 510);
  LeReader in(onDisk.first(limit));
  size_t at = in.U16(0x14);
  // Bounded: every turn moves on by an attribute's length of at least 16.
  while (in.ok() && in.Has(at, 16)) {
    const uint32_t type = in.U32(at);
    const uint32_t length = in.U32(at + 4);
    if (type == 0xFFFFFFFF || length < 16 || !in.ok()) return false;
    if (type == ntfs::kAttrFileName && in.U8(at + 8) == 0) {
      const size_t value = at + in.U16(at + 0x14);
      const uint64_t parent = in.U64(value) & 0x0000FFFFFFFFFFFFull;
      const uint8_t units = in.U8(value + 0x40);
      const auto name = in.Bytes(value + 0x42, kJournalNameUnits * 2);
      if (!in.ok() || parent != kExtendRecord || units != kJournalNameUnits) return false;
      for (size_t i = 0; i < kJournalNameUnits; ++i)
        if (name[2 * i] != static_cast<uint8_t>(kJournalName[i]) || name[2 * i + 1] != 0) return false;
      return true;
    }
    if (type > ntfs::kAttrFileName) return false;
    at += length;
  }
  return false;
}

void CNTFSDrive::ReadChangeJournal(uint64_t record, const std::atomic<bool>* stop) {
  m_journal.Clear();
  m_journalRecord = record;
  WalkChangeJournal(record, stop, [this](const UsnRecord& r) { m_journal.Take(r); });
  m_journal.Finish();
}

Result CNTFSDrive::ListTraces(TraceSink& sink, FolderTable& folders, const std::atomic<bool>* stop) {
  if (!m_scanHeld || m_journalRecord == 0) return kErrNotSupported;
  VolumeTrace trace;
  trace.source = "$UsnJrnl:$J";
  trace.hasRecord = true;
  const Result code = WalkChangeJournal(m_journalRecord, stop, [&](const UsnRecord& r) {
    // An operation's last record (the one that closes the file) has every
    // reason of it; a deletion outweighs a rename, a rename a creation.
    if ((r.reason & kUsnClose) == 0 || r.name.empty()) return;
    if ((r.reason & kUsnFileDelete) != 0) trace.event = TraceEvent::Deleted;
    else if ((r.reason & kUsnRenameNewName) != 0) trace.event = TraceEvent::Renamed;
    else if ((r.reason & kUsnFileCreate) != 0) trace.event = TraceEvent::Created;
    else return;
    trace.time = r.time == 0 ? FoundTime{} : FoundTime::FromFileTime(r.time);
    trace.name = r.name;
    trace.record = r.file.Record();
    trace.sequence = r.file.Sequence();
    trace.folder = m_folders.FolderOf(r.parent.low, folders);
    trace.place = r.usn;
    sink.OnTrace(trace);
  });
  return code;
}

Result CNTFSDrive::WalkChangeJournal(uint64_t record, const std::atomic<bool>* stop,
                                     const std::function<void(const UsnRecord&)>& take) {
  std::vector<uint8_t> bytes(m_recordSize);
  if (const Result code = ReadRecord(RecordPlace{record}, bytes); code != kOk) return code;
  CMFTRecord parser;
  PrepareRecord(&parser, true);
  StreamLayout stream;
  if (parser.CollectStream(bytes, record, ntfs::kAttrData, kStreamName, &stream) != kOk || !stream.found ||
      stream.resident || stream.Compressed() || stream.Encrypted())
    return kErrFileNotFound;
  // Past the initialized size the stream reads as zeros: nothing to read.
  const uint64_t end = std::min(stream.dataSize, stream.initializedSize);
  const uint64_t clusterSize = m_clusterSize;
  std::vector<uint8_t> piece;
  // One reader while the runs with clusters follow each other (a record
  // may lie across two); a new one after a hole or a failed read.
  UsnJournalReader reader;
  uint64_t readerAt = UINT64_MAX;  // the stream offset the reader waits for
  for (const DataRun& run : stream.runs) {  // bounded by the runs the record holds
    if (stop != nullptr && *stop) break;
    const uint64_t from = run.vcn * clusterSize;
    if (run.sparse || from >= end) continue;
    if (run.lcn >= m_totalClusters || run.length > m_totalClusters - run.lcn) continue;
    const uint64_t length = std::min(run.length * clusterSize, end - from);
    if (from != readerAt) reader = UsnJournalReader(from);
    for (uint64_t done = 0; done < length; done += piece.size()) {  // bounded by the run's length
      if (stop != nullptr && *stop) break;
      piece.resize(static_cast<size_t>(std::min<uint64_t>(kJournalPiece, length - done)));
      if (m_volume->ReadAt(m_volumeStart + run.lcn * clusterSize + done, piece.data(), piece.size()) != kOk) {
        reader = UsnJournalReader(from + done + piece.size());
        continue;
      }
      reader.Feed(std::span<const uint8_t>(piece), take);
    }
    readerAt = from + length;
  }
  return kOk;
}

}  // namespace tovane
