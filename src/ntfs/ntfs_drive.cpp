#include "ntfs/ntfs_drive.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "ntfs/attribute_list.h"
#include "ntfs/boot_sector.h"
#include "ntfs/file_record.h"
#include "ntfs/fixups.h"
#include "ntfs/name_text.h"
#include "ntfs/ntfs_layout.h"
#include "platform/le_reader.h"
#include "platform/result_codes.h"
#include "platform/text.h"
#include "found/progress.h"

namespace tovane {

using namespace ntfs;

CNTFSDrive::FormerScope::FormerScope(CNTFSDrive& drive, const RecordPlace& place) : drive_(drive) {
  if (!place.former || place.formerClusterSize == 0 || place.formerRecordSize == 0 || drive.m_clusterSize == 0) return;
  active_ = true;
  clusterSize_ = drive.m_clusterSize;
  recordSize_ = drive.m_recordSize;
  totalClusters_ = drive.m_totalClusters;
  drive.m_mapClusterSize = drive.m_clusterSize;
  drive.m_totalClusters = drive.m_totalClusters * drive.m_clusterSize / place.formerClusterSize;
  drive.m_clusterSize = place.formerClusterSize;
  drive.m_recordSize = place.formerRecordSize;
  for (auto* scratch : {&drive.m_recordScratch, &drive.m_walkScratch, &drive.m_extensionScratch})
    if (scratch->size() < place.formerRecordSize) scratch->resize(place.formerRecordSize);
}

CNTFSDrive::FormerScope::~FormerScope() {
  if (!active_) return;
  drive_.m_clusterSize = clusterSize_;
  drive_.m_recordSize = recordSize_;
  drive_.m_totalClusters = totalClusters_;
  drive_.m_mapClusterSize = 0;
}

void CNTFSDrive::SetVolumeHandle(VolumeHandle volume) {
  m_volume = std::move(volume);
  m_mftLoaded = false;
}

void CNTFSDrive::SetVolumeOrigin(uint32_t startSector, uint32_t bytesPerSector, bool sameVolume) {
  m_sameVolume = sameVolume && startSector == m_startSector;
  m_startSector = startSector;
  m_bytesPerSector = bytesPerSector;
  // The start is in the caller's sectors; the boot sector's size replaces
  // m_bytesPerSector later but does not move the volume.
  m_volumeStart = uint64_t{startSector} * bytesPerSector;
}

void CNTFSDrive::SetFullScan(bool fullScan) {
  m_fullScan = fullScan;
  // What the normal scan kept describes the volume as it was then; after a
  // full scan the user wants the volume read again.
  if (fullScan) {
    m_scanHeld = false;
    m_folders.Clear();
    m_deleted.Clear();
  }
}

void CNTFSDrive::PrepareRecord(CMFTRecord* record, bool withExtensions) {
  record->SetVolumeHandle(m_volume.get());
  record->SetEventSink(m_events);
  record->SetGeometry(m_volumeStart, m_recordSize, m_clusterSize, m_totalClusters);
  // Extension records are looked up through the MFT's runs; a record the
  // full scan found has no MFT behind it.
  record->SetRecordSource(withExtensions ? this : nullptr);
}

Result CNTFSDrive::Initialize(uint32_t* recordCount) {
  // What the last scan of this volume kept stands until a full scan.
  if (m_sameVolume && !m_fullScan && m_scanHeld) {
    m_mftLoaded = true;
    *recordCount = m_recordCount;
    return kResultMftReused;
  }
  m_scanHeld = false;
  m_folders.Clear();
  m_deleted.Clear();
  m_allocation.Clear();
  if (m_volume == nullptr) return kErrInvalidHandle;
  // The Windows build positions the handle first: a start past a signed
  // 64-bit offset is where that fails. The answer to the box is not used;
  // the read below then reports the error.
  if (m_volumeStart > static_cast<uint64_t>(INT64_MAX))
    ReportText(m_events, EngineEventKind::Caution, kTextInitializeSeekFailed);
  std::vector<uint8_t> boot(kBootSectorReadSize);
  if (const Result r = m_volume->ReadAt(m_volumeStart, boot.data(), boot.size()); r != kOk) return r;
  NtfsBootSector bs;
  if (const Result r = ParseBootSector(boot, &bs); r != kOk) return r;
  m_bytesPerSector = bs.bytesPerSector;
  m_clusterSize = bs.clusterSize;
  m_recordSize = bs.recordSize;
  m_totalClusters = bs.totalClusters;

  try {
    m_recordScratch.assign(m_recordSize, 0);
    m_walkScratch.assign(m_recordSize, 0);
    m_extensionScratch.assign(m_recordSize, 0);
  } catch (const std::bad_alloc&) {
    ReportKind(m_events, EngineEventKind::MftNoMemory);
    return kErrOutOfMemory;
  }

  m_mftLoaded = true;
  Result result = LoadMFT(bs.mftLcn, recordCount, false);
  if (result == kErrFileNotFound) result = LoadMFT(bs.mirrorLcn, recordCount, true);
  if (result != kOk) m_mftLoaded = false;
  return result;
}

Result CNTFSDrive::LoadMFT(uint64_t lcn, uint32_t* recordCount, bool mirror) {
  if (!m_mftLoaded) return kResultNoMft;
  if (m_clusterSize == 0 || m_recordScratch.size() < m_recordSize) return kErrInvalidParameter;
  if (lcn > (static_cast<uint64_t>(INT64_MAX) - m_volumeStart) / m_clusterSize) {
    ReportText(m_events, EngineEventKind::Notice, kTextLoadMftSeekFailed);
    return kErrNegativeSeek;
  }
  const uint64_t offset = m_volumeStart + lcn * m_clusterSize;
  if (const Result r = m_volume->ReadAt(offset, m_recordScratch.data(), m_recordSize); r != kOk)
    return mirror ? r : kErrFileNotFound;
  const auto record0 = std::span<uint8_t>(m_recordScratch).first(m_recordSize);
  ApplyFixups(record0);

  m_layout = MftLayout{};
  m_recordCount = 0;
  ParsedRecord parsed;
  if (const Result r = ParseFileRecord(record0, m_recordSize, false, &parsed); r != kOk) return r;
  const ClusterReader clusters(m_volume.get(), m_volumeStart, m_clusterSize, m_totalClusters, m_events);
  if (const Result r = ReadMftLayout(record0, parsed, m_recordSize, clusters, &m_layout); r != kOk) {
    m_layout = MftLayout{};
    return r;
  }
  const auto name = FileNameText(m_layout.fileName);
  if (name.size() < 8 || !Utf16LeEqualsAscii(name.first(8), "$MFT")) {
    m_layout = MftLayout{};
    return kResultNotMft;
  }
  m_recordCount = static_cast<uint32_t>(std::min<uint64_t>(m_layout.dataSize / m_recordSize, UINT32_MAX));
  *recordCount = m_recordCount;
  return kOk;
}

Result CNTFSDrive::RecordRanges(const RecordPlace& place, std::vector<ByteRange>* ranges) const {
  ranges->clear();
  if (m_recordSize == 0 || m_clusterSize == 0) return kResultNoMft;
  if (place.former) {
    // Set by a FormerScope: the record's own size.
    if (place.offset % 512 != 0 || place.offset / m_clusterSize >= m_totalClusters) return kErrInvalidParameter;
    ranges->push_back({m_volumeStart + place.offset, m_recordSize});
    return kOk;
  }
  if (place.found) {
    const uint64_t unit = FullScanUnitSize();
    if (uint64_t{place.position} >= unit / m_recordSize || place.cluster >= m_totalClusters)
      return kErrInvalidParameter;
    ranges->push_back({m_volumeStart + place.cluster * m_clusterSize + uint64_t{place.position} * m_recordSize,
                       m_recordSize});
    return kOk;
  }
  if (!m_mftLoaded) return kResultNoMft;
  if (place.index >= m_recordCount) return kResultIndexPastMft;
  // A record may lie across two runs where records are larger than clusters.
  uint64_t have = 0;
  for (const auto& s : m_layout.runs.Segments(place.index * m_recordSize, m_recordSize, m_clusterSize, m_volumeStart)) {
    if (s.mftOffset != place.index * m_recordSize + have) break;
    ranges->push_back(s.volume);
    have += s.volume.length;
  }
  return have == m_recordSize ? kOk : kErrInvalidParameter;
}

Result CNTFSDrive::ReadRecord(const RecordPlace& place, std::span<uint8_t> out) {
  if (m_volume == nullptr) return kErrInvalidHandle;
  if (out.size() < m_recordSize) return kErrInvalidParameter;
  std::vector<ByteRange> ranges;
  if (const Result r = RecordRanges(place, &ranges); r != kOk) return r;
  size_t at = 0;
  for (const ByteRange& range : ranges) {
    if (const Result r = m_volume->ReadAt(range.offset, out.data() + at, static_cast<size_t>(range.length)); r != kOk)
      return r;
    at += static_cast<size_t>(range.length);
  }
  ApplyFixups(out.first(m_recordSize));
  return kOk;
}

Result CNTFSDrive::FetchRecord(uint64_t index, std::span<uint8_t> out) {
  return ReadRecord(RecordPlace{index}, out);
}

Result CNTFSDrive::GetFileDetail(const RecordPlace& place, FileDetail* detail, bool withPath) {
  const FormerScope former(*this, place);
  const bool inMft = !place.found && !place.former;
  if (m_recordScratch.size() < m_recordSize) return !inMft || m_mftLoaded ? kErrInvalidParameter : kResultNoMft;
  const auto scratch = std::span<uint8_t>(m_recordScratch).first(m_recordSize);
  if (const Result r = ReadRecord(place, scratch); r != kOk) return r;
  // A former file system's records were in use there.
  if (const Result r = DetailOf(scratch, place.index, inMft, !place.former, detail); r != kOk) return r;
  detail->recoverability = JudgeRecord(scratch, place.index, inMft);
  if (withPath && inMft) {
    BuildParentPath(detail->parentReference, &detail->path);
  } else {
    detail->path = m_unknownText;
  }
  return kOk;
}

Result CNTFSDrive::GetRecordDetail(uint32_t index, FileDetail* detail, bool withPath) {
  if (m_recordScratch.size() < m_recordSize) return kResultNoMft;
  const auto scratch = std::span<uint8_t>(m_recordScratch).first(m_recordSize);
  if (const Result r = ReadRecord(RecordPlace{index}, scratch); r != kOk) return r;
  if (const Result r = DetailOf(scratch, index, true, false, detail); r != kOk) return r;
  if (withPath) {
    BuildParentPath(detail->parentReference, &detail->path);
  } else {
    detail->path = m_unknownText;
  }
  return kOk;
}

Result CNTFSDrive::DetailOfFoundRecord(std::span<const uint8_t> record, FileDetail* detail) {
  if (record.size() < m_recordSize || m_recordScratch.size() < m_recordSize) return kErrInvalidParameter;
  // Most of what the full scan finds is records in use: told by their
  // header, which lies before the first stride's end, without a copy.
  RecordHeader header;
  if (!HasFileSignature(record) || !ReadRecordHeader(record, &header) || header.InUse() || header.IsExtension())
    return kResultRecordUnusable;
  const auto scratch = std::span<uint8_t>(m_recordScratch).first(m_recordSize);
  std::memcpy(scratch.data(), record.data(), m_recordSize);
  ApplyFixups(scratch);
  if (const Result r = DetailOf(scratch, 0, false, true, detail); r != kOk) return r;
  detail->recoverability = JudgeRecordData(scratch, m_clusterSize, m_allocation);
  detail->path = m_unknownText;
  return kOk;
}

Result CNTFSDrive::DetailOf(std::span<uint8_t> record, uint64_t index, bool withExtensions, bool rejectInUse,
                            FileDetail* detail) {
  // Zeroed, wiped or foreign bytes: nothing a row could be made of. An
  // extension record holds attributes of the file in its base record; it
  // is no file of its own.
  RecordHeader header;
  if (!HasFileSignature(record) || !ReadRecordHeader(record, &header) || header.IsExtension())
    return kResultRecordUnusable;

  CMFTRecord parsed;
  PrepareRecord(&parsed, withExtensions);
  parsed.SetRejectInUse(rejectInUse);
  if (const Result r = parsed.ParseRecord(record); r != kOk) return r;

  detail->Clear();
  detail->creationTime = parsed.Time(0);
  detail->modificationTime = parsed.Time(1);
  detail->mftChangeTime = parsed.Time(2);
  detail->accessTime = parsed.Time(3);
  detail->dosAttributes = parsed.DosAttributes();
  detail->inUse = parsed.InUse();
  detail->sequenceNumber = parsed.SequenceNumber();
  detail->hasNamedStreams = parsed.HasNamedStreams();
  detail->hasAttributeList = parsed.HasAttributeList();
  if (parsed.HasName()) {
    AppendUtf16LeAsUtf8(parsed.Name(), &detail->name);
    detail->nameFlags = parsed.NameFlags();
    detail->parentReference = parsed.ParentReference();
  }
  if (parsed.HasUnnamedData()) {
    const auto& h = parsed.DataHeader();
    detail->size = h.nonResident ? h.dataSize : h.valueLength;
    detail->compressed = h.Compressed();
    detail->encrypted = h.Encrypted();
    detail->sparse = h.Sparse();
  }
  if (withExtensions && parsed.HasAttributeList() && (!parsed.HasName() || !parsed.HasUnnamedData()))
    ResolveListed(index, record, parsed.AttributeListHeader(), !parsed.HasName(), !parsed.HasUnnamedData(), detail);
  return kOk;
}

bool CNTFSDrive::FetchExtension(uint64_t extension, uint64_t base) {
  if (extension == base || FetchRecord(extension, m_extensionScratch) != kOk) return false;
  const auto record = std::span<const uint8_t>(m_extensionScratch).first(m_recordSize);
  // Gone, or reused by another file since.
  RecordHeader header;
  return HasFileSignature(record) && ReadRecordHeader(record, &header) && RecordNumber(header.baseReference) == base;
}

void CNTFSDrive::ResolveListed(uint64_t index, std::span<const uint8_t> base, const AttributeHeader& listHeader,
                               bool wantName, bool wantData, FileDetail* detail) {
  if (!m_mftLoaded) return;
  std::span<const uint8_t> list;
  if (!listHeader.nonResident) {
    if (ResidentValue(base, listHeader, &list) != kOk) return;
  } else {
    const ClusterReader clusters(m_volume.get(), m_volumeStart, m_clusterSize, m_totalClusters, m_events);
    if (ReadAttributeListValue(base, listHeader, clusters, &m_listScratch) != kOk) return;
    list = m_listScratch;
  }
  const auto extension = std::span<const uint8_t>(m_extensionScratch).first(m_recordSize);

  uint64_t dataAt = UINT64_MAX;
  bool settled = false;
  AttributeListWalker entries(list);
  AttributeListEntry e;
  // Bounded by the list's entries; each name entry costs a record read.
  while (entries.Next(&e)) {
    if (e.type == kAttrData) {
      if (e.named) {
        detail->hasNamedStreams = true;
      } else if (e.lowestVcn == 0) {
        dataAt = RecordNumber(e.reference);
      }
    }
    if (e.type != kAttrFileName || !wantName || settled || !FetchExtension(RecordNumber(e.reference), index)) continue;
    // The same choice as in a base record, over this extension's names.
    FileNameChooser names;
    AttributeWalker walk(extension, LoadU16(&extension[kRecFirstAttribute]));
    AttributeHeader h;
    std::span<const uint8_t> value;
    while (!names.Settled() && walk.Next(&h))
      if (h.type == kAttrFileName && ResidentValue(extension, h, &value) == kOk) names.Offer(value);
    if (names.Chosen().empty()) continue;
    detail->name.clear();
    AppendUtf16LeAsUtf8(FileNameText(names.Chosen()), &detail->name);
    detail->nameFlags = FileNameFlags(names.Chosen());
    detail->parentReference = FileNameParent(names.Chosen());
    settled = names.Settled();
  }
  if (!wantData || dataAt == UINT64_MAX || !FetchExtension(dataAt, index)) return;
  AttributeWalker walk(extension, LoadU16(&extension[kRecFirstAttribute]));
  AttributeHeader h;
  while (walk.Next(&h)) {
    if (h.type == kAttrData && h.nameLength == 0 && (!h.nonResident || h.lowestVcn == 0)) {
      detail->size = h.nonResident ? h.dataSize : h.valueLength;
      detail->compressed = h.Compressed();
      detail->encrypted = h.Encrypted();
      detail->sparse = h.Sparse();
      return;
    }
  }
}

void CNTFSDrive::BuildParentPath(uint64_t parentReference, std::string* path) {
  if (m_scanHeld) {
    m_folders.BuildPath(parentReference, m_unknownText, path);
    return;
  }
  path->clear();
  if (!m_mftLoaded || m_walkScratch.size() < m_recordSize) {
    *path = m_unknownText;
    return;
  }
  // No scan kept the folders: walk the volume's records.
  const auto scratch = std::span<uint8_t>(m_walkScratch).first(m_recordSize);
  std::vector<uint64_t> chain;
  bool unknown = false;
  uint64_t reference = parentReference;
  // Ends at the root, at a record that is not a folder, at an index past the
  // MFT, at a folder seen before (a cycle), or after kMaxPathDepth folders.
  for (;;) {
    const uint64_t index = RecordNumber(reference);
    CMFTRecord folder;
    PrepareRecord(&folder, false);
    if (chain.size() == kMaxPathDepth || std::find(chain.begin(), chain.end(), index) != chain.end() ||
        FetchRecord(index, scratch) != kOk || folder.ParseNameOnly(scratch) != kOk ||
        (folder.NameFlags() & 0x10000000u) == 0) {
      unknown = true;
      break;
    }
    const uint64_t parent = folder.ParentReference();
    const bool root = RecordNumber(parent) == index;
    // The root's own name (".") shows only for what sits in the root.
    if (root && !chain.empty()) break;
    m_nameScratch.clear();
    AppendUtf16LeAsUtf8(folder.Name(), &m_nameScratch);
    path->insert(0, m_nameScratch);
    path->insert(0, 1, '\\');
    if (root) break;
    chain.push_back(index);
    reference = parent;
  }
  if (unknown) path->insert(0, m_unknownText);
  const size_t lead = path->find_first_not_of('\\');
  path->erase(0, lead == std::string::npos ? path->size() : lead);
}

Result CNTFSDrive::CopyRecordData(const RecordPlace& place, DataSink& out, uint64_t size, Progress* progress) {
  const FormerScope former(*this, place);
  std::vector<uint8_t> record(m_recordSize);
  if (const Result r = ReadRecord(place, record); r != kOk) return r;
  CMFTRecord parser;
  PrepareRecord(&parser, !place.found && !place.former);
  return parser.CopyStreamsToFile(record, place.index, out, size, progress);
}

Result CNTFSDrive::ListNamedStreams(const RecordPlace& place, std::vector<NamedStream>* streams) {
  streams->clear();
  const FormerScope former(*this, place);
  std::vector<uint8_t> record(m_recordSize);
  if (const Result r = ReadRecord(place, record); r != kOk) return r;
  CMFTRecord parser;
  PrepareRecord(&parser, !place.found && !place.former);
  return parser.ListNamedStreams(record, place.index, streams);
}

Result CNTFSDrive::CopyNamedStream(const RecordPlace& place, const std::string& name, DataSink& out,
                                   Progress* progress) {
  const FormerScope former(*this, place);
  std::vector<uint8_t> record(m_recordSize);
  if (const Result r = ReadRecord(place, record); r != kOk) return r;
  const std::u16string wide = Utf8ToUtf16(name);
  std::vector<uint8_t> utf16(wide.size() * 2);
  for (size_t i = 0; i < wide.size(); ++i) StoreU16(&utf16[2 * i], static_cast<uint16_t>(wide[i]));
  CMFTRecord parser;
  PrepareRecord(&parser, !place.found && !place.former);
  return parser.CopyNamedStream(record, place.index, utf16, out, progress);
}

bool CNTFSDrive::LocateRecord(uint32_t index, uint64_t* volumeOffset) const {
  uint64_t offset = 0;
  if (!m_layout.runs.Locate(uint64_t{index} * m_recordSize, m_clusterSize, &offset)) return false;
  *volumeOffset = m_volumeStart + offset;
  return true;
}

Result CNTFSDrive::DeleteFile(const RecordPlace& place) {
  if (m_volume == nullptr) return kErrInvalidHandle;
  // The data clusters are judged by $Bitmap, which counts the present file
  // system's clusters: a former record of another cluster size has only
  // its record erased.
  const bool sameClusters = !place.former || place.formerClusterSize == m_clusterSize;
  const FormerScope former(*this, place);
  if (m_recordSize == 0 || m_clusterSize == 0) return kResultNoMft;
  std::vector<ByteRange> ranges;
  if (const Result r = RecordRanges(place, &ranges); r != kOk) return r;
  for (const ByteRange& range : ranges) {
    if (range.offset > static_cast<uint64_t>(INT64_MAX) - range.length) {
      ReportText(m_events, EngineEventKind::Caution, kTextDeleteSeekFailed);
      return kErrNegativeSeek;
    }
  }

  // The list is as old as the scan: a record that a file took since then
  // belongs to that file.
  std::vector<uint8_t> current(m_recordSize);
  if (const Result r = ReadRecord(place, current); r != kOk) return r;
  RecordHeader header;
  if (HasFileSignature(current) && ReadRecordHeader(current, &header)) {
    // A former file system's record was in use there; one of the MFT's is
    // a live file's now.
    if (header.InUse() && !place.former) return kResultRecordUnusable;
    if (sameClusters) {
      if (const Result r = ZeroFreeDataClusters(current, place.index, !place.found && !place.former); r != kOk) return r;
    }
  }

  // What the last scan kept no longer describes the volume: the next scan
  // reads it again.
  m_scanHeld = false;
  const std::vector<uint8_t> zeros(m_recordSize, 0);
  for (const ByteRange& range : ranges)
    if (const Result r = m_volume->WriteAt(range.offset, zeros.data(), static_cast<size_t>(range.length)); r != kOk)
      return r;
  return kOk;
}

}  // namespace tovane
