// The normal scan's pass over the MFT: the records stream past in large
// pieces, read ahead of the parse; every folder record goes into the folder
// index, every record from 16 that is not in use into the deleted records.
// Only when the MFT is through are the deleted records handed on, in record
// order, each with its path: a folder may lie behind what it holds.

#include <algorithm>
#include <cstring>

#include "ntfs/file_record.h"
#include "ntfs/fixups.h"
#include "ntfs/ntfs_drive.h"
#include "ntfs/ntfs_layout.h"
#include "platform/read_ahead.h"
#include "found/progress.h"

namespace tovane {

using namespace ntfs;

namespace {

// Records 0 to 15 are the volume's own metadata files; the root folder (5)
// is among them, so the folder index takes them all.
constexpr uint64_t kFirstUserRecord = 16;
// A piece whose read fails is read again record by record; past this many
// unreadable records in a row the rest of that piece is given up.
constexpr uint32_t kReadBackLimit = 4096;

}  // namespace

Result CNTFSDrive::StreamMft(const std::atomic<bool>* stop, Progress* progress) {
  m_folders.Clear();
  m_deleted.Clear();
  m_unreadable = 0;
  // The allocation as it is now, read once: every record's state is judged
  // while the record is at hand. A $Bitmap that cannot be read leaves the
  // states unknown; the scan goes on.
  LoadAllocation();
  const uint64_t records = m_recordCount;
  const uint64_t rs = m_recordSize;
  std::vector<uint8_t> record(rs);
  FileDetail detail;
  bool memoryShort = false;
  uint64_t journalRecord = 0;  // $Extend\$UsnJrnl's, once met

  // One record, its bytes as on the volume.
  auto take = [&](uint64_t index, const uint8_t* bytes) {
    // The header lies before the first stride's end: it is read as it lies.
    const auto onDisk = std::span<const uint8_t>(bytes, static_cast<size_t>(rs));
    RecordHeader header;
    if (!HasFileSignature(onDisk) || !ReadRecordHeader(onDisk, &header) || header.IsExtension()) return true;
    // In use and no folder: nothing the scan keeps, and most records are
    // such; they are not even copied.
    const bool inUse = header.InUse();
    if (inUse && !header.IsDirectory()) {
      if (journalRecord == 0 && index >= kFirstUserRecord && MayBeJournalRecord(onDisk)) journalRecord = index;
      return true;
    }
    std::memcpy(record.data(), bytes, rs);
    ApplyFixups(record);
    // Every record that names itself a folder in its $FILE_NAME, as the
    // parent walk has always taken them.
    CMFTRecord folder;
    PrepareRecord(&folder, false);
    if (folder.ParseNameOnly(record) == kOk && (folder.NameFlags() & 0x10000000u) != 0 &&
        !m_folders.Add(index, folder.ParentReference(), folder.SequenceNumber(), folder.Name()))
      memoryShort = true;
    if (inUse || index < kFirstUserRecord) return !memoryShort;
    // The records the scan lists: the same question recovery asks later,
    // with the extension records left for when the MFT is through.
    if (DetailOf(record, index, false, true, &detail) != kOk) return !memoryShort;
    // A record with an $ATTRIBUTE_LIST is judged again whole when the MFT
    // is through.
    detail.recoverability = JudgeRecordData(record, m_clusterSize, m_allocation);
    if (!m_deleted.Add(static_cast<uint32_t>(index), detail)) memoryShort = true;
    return !memoryShort;
  };
  uint64_t seen = 0;
  PassOverMft(take, stop, progress, &seen, &m_unreadable);
  // Records no run holds count as unreadable too.
  if (!memoryShort && (stop == nullptr || !*stop) && seen < records) m_unreadable += records - seen;
  if (memoryShort) {
    m_folders.Clear();
    m_deleted.Clear();
    return kResultScanOutOfMemory;
  }
  if (m_unreadable >= records && records > 0) return kResultMftUnreadable;
  m_journal.Clear();
  m_journalRecord = 0;
  if (journalRecord != 0 && (stop == nullptr || !*stop)) ReadChangeJournal(journalRecord, stop);
  return kOk;
}

void CNTFSDrive::PassOverMft(const std::function<bool(uint64_t index, const uint8_t* bytes)>& take,
                             const std::atomic<bool>* stop, Progress* progress, uint64_t* seen,
                             uint64_t* unreadable) {
  const uint64_t rs = m_recordSize;
  // Pieces hold whole records and whole clusters.
  const size_t piece = std::max<size_t>(kStreamPiece - kStreamPiece % std::max<uint64_t>(rs, m_clusterSize),
                                        std::max<uint64_t>(rs, m_clusterSize));
  const auto segments = m_layout.runs.Segments(0, m_recordCount * rs, m_clusterSize, m_volumeStart);
  std::vector<ByteRange> ranges;
  ranges.reserve(segments.size());
  for (const auto& s : segments) ranges.push_back(s.volume);

  std::vector<uint8_t> carry;  // a record that lies across two pieces
  uint64_t carryAt = 0;        // its MFT offset
  bool going = true;
  auto give = [&](uint64_t index, const uint8_t* bytes) {
    ++*seen;
    going = take(index, bytes);
  };

  // A piece that could not be read, again one record at a time.
  auto readBack = [&](uint64_t mftOffset, const ByteRange& range) {
    uint32_t failedInRow = 0;
    for (uint64_t at = 0; going && at + rs <= range.length; at += rs) {
      const uint64_t index = (mftOffset + at) / rs;
      if (failedInRow >= kReadBackLimit ||
          m_volume->ReadAt(range.offset + at, m_walkScratch.data(), static_cast<size_t>(rs)) != kOk) {
        ++*unreadable;
        ++failedInRow;
        ++*seen;
        continue;
      }
      failedInRow = 0;
      give(index, m_walkScratch.data());
    }
  };

  ReadAhead reader(*m_volume, ranges, piece, 2, std::max<uint32_t>(m_bytesPerSector, 512));
  ReadPiece got;
  size_t segment = 0;
  uint64_t segmentDone = 0;  // bytes of the current segment handed out so far
  // Bounded by the MFT's bytes: every piece moves on through the segments.
  while (going && reader.Next(&got)) {
    if (stop != nullptr && *stop) break;
    while (segment < segments.size() && segmentDone >= segments[segment].volume.length) {
      ++segment;
      segmentDone = 0;
    }
    if (segment == segments.size()) break;
    const uint64_t mftOffset = segments[segment].mftOffset + segmentDone;
    segmentDone += got.length;
    if (got.result != kOk) {
      carry.clear();
      readBack(mftOffset, {got.volumeOffset, got.length});
    } else {
      size_t at = 0;
      // A record begun in the piece before ends here.
      if (!carry.empty()) {
        const size_t need = static_cast<size_t>(rs - carry.size());
        if (carryAt + carry.size() == mftOffset && got.length >= need) {
          carry.insert(carry.end(), got.bytes.begin(), got.bytes.begin() + static_cast<ptrdiff_t>(need));
          give(carryAt / rs, carry.data());
          at = need;
        } else {
          ++*unreadable;
        }
        carry.clear();
      }
      // Records start on record boundaries of the MFT.
      const uint64_t misalign = (mftOffset + at) % rs;
      if (misalign != 0) at += static_cast<size_t>(rs - misalign);
      for (; going && at + rs <= got.length; at += rs) give((mftOffset + at) / rs, got.bytes.data() + at);
      if (at < got.length) {
        carry.assign(got.bytes.begin() + static_cast<ptrdiff_t>(at), got.bytes.begin() + static_cast<ptrdiff_t>(got.length));
        carryAt = mftOffset + at;
      }
    }
    reader.Recycle(std::move(got));
    if (progress != nullptr) progress->SetPosition(static_cast<int64_t>(*seen));
  }
}

Result CNTFSDrive::ScanDeleted(DeletedRecordSink& sink, FolderTable& folders, const std::atomic<bool>* stop,
                               Progress* progress) {
  if (!m_mftLoaded) return kResultNoMft;
  if (!m_scanHeld) {
    Result r;
    {
      LongWork wait(m_events, kWaitLoadingMft);
      r = StreamMft(stop, progress);
    }
    if (r != kOk) return r;
    if (stop != nullptr && *stop) {
      // A pass cut short holds only part of the MFT: nothing to reuse.
      m_folders.Clear();
      m_deleted.Clear();
      return kOk;
    }
    m_scanHeld = true;
  }
  FileDetail detail;
  // The table is new to this listing: the folders are placed in it afresh.
  m_folders.Forget();
  for (size_t i = 0; i < m_deleted.size(); ++i) {
    if (stop != nullptr && *stop) break;
    m_deleted.Get(i, &detail);
    const uint32_t index = m_deleted.Index(i);
    // A name or a size an extension record holds: read now, through the
    // MFT's runs.
    // Its state too: its streams may lie in extension records.
    if (detail.hasAttributeList) {
      FileDetail full;
      if (detail.name.empty() || (detail.size == 0 && !detail.IsFolder())) {
        if (GetFileDetail(RecordPlace{index}, &full, false) == kOk) detail = full;
      } else {
        RecoverabilityOf(RecordPlace{index}, &detail.recoverability);
      }
    }
    detail.deletionTime = m_journal.DeletedAt(index, detail.sequenceNumber);
    detail.parent = m_folders.FolderOf(detail.parentReference, folders);
    if (detail.IsFolder()) detail.self = m_folders.FolderOf(index, folders);
    sink.OnRecord(index, detail);
  }
  return kOk;
}

}  // namespace tovane
