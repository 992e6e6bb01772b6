#include "ntfs/ntfs_drive.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "ntfs/attribute_list.h"
#include "ntfs/boot_sector.h"
#include "ntfs/file_record.h"
#include "ntfs/fixups.h"
#include "ntfs/name_text.h"
#include "ntfs/ntfs_layout.h"
#include "platform/le_reader.h"
#include "platform/result_codes.h"
#include "platform/text.h"
#include "ui/message_port.h"
#include "ui/progress_port.h"
#include "ui/string_table.h"

namespace tovane {

using namespace ntfs;

namespace {

const std::string& UnknownText() {
  static const std::string text = UiString(kStrUnknown);
  return text;
}

// Opens the wait window for the life of a scope.
class WaitWindow {
 public:
  WaitWindow(WaitPort* port, int mode) : port_(port) {
    if (port_ != nullptr) port_->Open(mode);
  }
  ~WaitWindow() {
    if (port_ != nullptr) port_->Close();
  }
  WaitWindow(const WaitWindow&) = delete;
  WaitWindow& operator=(const WaitWindow&) = delete;

 private:
  WaitPort* port_;
};

}  // namespace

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

void CNTFSDrive::SetPorts(MessagePort* messages, WaitPort* wait) {
  m_messages = messages;
  m_wait = wait;
}

void CNTFSDrive::ShowPlain(const char* text) {
  if (m_messages != nullptr) m_messages->Plain(text);
}

void CNTFSDrive::PrepareRecord(CMFTRecord* record) {
  record->SetVolumeHandle(m_volume.get());
  record->SetMessagePort(m_messages);
  record->SetGeometry(m_volumeStart, m_recordSize, m_clusterSize, m_totalClusters);
  // Extension records can only be looked up in a loaded MFT.
  record->SetRecordSource(m_bufferIsMft ? this : nullptr);
}

Result CNTFSDrive::Initialize(uint32_t* recordCount) {
  // Reuse only an MFT that the last load of this volume completed.
  if (m_sameVolume && !m_fullScan && m_bufferIsMft) {
    m_mftLoaded = true;
    *recordCount = m_recordCount;
    return kResultMftReused;
  }
  if (m_volume == nullptr) return kErrInvalidHandle;
  // The Windows build positions the handle first: a start past a signed
  // 64-bit offset is where that fails. The answer to the box is not used;
  // the read below then reports the error.
  if (m_volumeStart > static_cast<uint64_t>(INT64_MAX) && m_messages != nullptr)
    m_messages->Show({kTextInitializeSeekFailed, {}, MessageIcon::Warning, MessageButtons::OkCancel});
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
    if (m_messages != nullptr) m_messages->Warn(UiString(kStrMftNoMemory));
    return kErrOutOfMemory;
  }

  m_mftLoaded = true;
  Result result;
  {
    WaitWindow wait(m_wait, kWaitLoadingMft);
    result = LoadMFT(bs.mftLcn, recordCount, false);
  }
  if (result == kErrFileNotFound) {
    WaitWindow wait(m_wait, kWaitLoadingMft);
    result = LoadMFT(bs.mirrorLcn, recordCount, true);
  }
  if (result != kOk) m_mftLoaded = false;
  return result;
}

Result CNTFSDrive::LoadMFT(uint64_t lcn, uint32_t* recordCount, bool mirror) {
  if (!m_mftLoaded) return kResultNoMft;
  if (m_clusterSize == 0 || m_recordScratch.size() < m_recordSize) return kErrInvalidParameter;
  if (lcn > (static_cast<uint64_t>(INT64_MAX) - m_volumeStart) / m_clusterSize) {
    ShowPlain(kTextLoadMftSeekFailed);
    return kErrNegativeSeek;
  }
  const uint64_t offset = m_volumeStart + lcn * m_clusterSize;
  if (const Result r = m_volume->ReadAt(offset, m_recordScratch.data(), m_recordSize); r != kOk)
    return mirror ? r : kErrFileNotFound;
  ApplyFixups(std::span<uint8_t>(m_recordScratch).first(m_recordSize));

  // The old MFT goes before the new one is read, so that memory holds one.
  ByteVector().swap(m_mft);
  m_mftDataSize = 0;
  m_bufferIsMft = false;
  m_recordCount = 0;
  m_appendedClusters = 0;
  m_runs.Clear();

  CMFTRecord record;
  record.SetVolumeHandle(m_volume.get());
  record.SetMessagePort(m_messages);
  if (const Result r = record.SetGeometry(m_volumeStart, m_recordSize, m_clusterSize, m_totalClusters); r != kOk)
    return r;
  if (const Result r = record.ReadMftData(std::span<const uint8_t>(m_recordScratch).first(m_recordSize), &m_runs);
      r != kOk) {
    m_runs.Clear();
    return r;
  }
  const auto name = record.Name();
  if (name.size() < 8 || !Utf16LeEqualsAscii(name.first(8), "$MFT")) {
    m_runs.Clear();
    return kResultNotMft;
  }
  m_mft = std::move(record.Data());
  m_mftDataSize = std::min<uint64_t>(record.DataLength(), m_mft.size());
  m_recordCount = static_cast<uint32_t>(m_mftDataSize / m_recordSize);
  m_bufferIsMft = true;
  *recordCount = m_recordCount;
  return kOk;
}

Result CNTFSDrive::CopyBufferedRecord(uint64_t index, std::span<uint8_t> out) const {
  const auto buffer = std::span<const uint8_t>(m_mft).first(static_cast<size_t>(m_mftDataSize));
  return CopyRecordFixedUp(buffer, index, m_recordSize, out) ? kOk : kResultIndexPastMft;
}

Result CNTFSDrive::FetchRecord(uint64_t index, std::span<uint8_t> out) {
  if (!m_bufferIsMft) return kResultNoMft;
  return CopyBufferedRecord(index, out);
}

Result CNTFSDrive::GetFileDetail(uint32_t index, FileDetail* detail, bool withPath) {
  return ReadDetail(index, detail, withPath, true);
}

Result CNTFSDrive::GetRecordDetail(uint32_t index, FileDetail* detail, bool withPath) {
  return ReadDetail(index, detail, withPath, false);
}

Result CNTFSDrive::ReadDetail(uint32_t index, FileDetail* detail, bool withPath, bool rejectInUse) {
  if (!m_mftLoaded) return kResultNoMft;
  if (m_recordScratch.size() < m_recordSize) return kErrInvalidParameter;
  const auto scratch = std::span<uint8_t>(m_recordScratch).first(m_recordSize);
  if (const Result r = CopyBufferedRecord(index, scratch); r != kOk) return r;
  // Zeroed, wiped or foreign bytes: nothing a row could be made of. An
  // extension record holds attributes of the file in its base record; it
  // is no file of its own.
  RecordHeader header;
  if (!HasFileSignature(scratch) || !ReadRecordHeader(scratch, &header) || header.IsExtension())
    return kResultRecordUnusable;

  CMFTRecord record;
  PrepareRecord(&record);
  record.SetRejectInUse(rejectInUse);
  if (const Result r = record.ParseRecord(scratch); r != kOk) return r;

  detail->Clear();
  detail->creationTime = record.Time(0);
  detail->modificationTime = record.Time(1);
  detail->mftChangeTime = record.Time(2);
  detail->accessTime = record.Time(3);
  detail->dosAttributes = record.DosAttributes();
  detail->inUse = record.InUse();
  detail->sequenceNumber = record.SequenceNumber();
  detail->hasNamedStreams = record.HasNamedStreams();
  detail->hasAttributeList = record.HasAttributeList();
  if (record.HasName()) {
    AppendUtf16LeAsUtf8(record.Name(), &detail->name);
    detail->nameFlags = record.NameFlags();
    detail->parentReference = record.ParentReference();
  }
  if (record.HasUnnamedData()) {
    const auto& h = record.DataHeader();
    detail->size = h.nonResident ? h.dataSize : h.valueLength;
    detail->compressed = h.Compressed();
    detail->encrypted = h.Encrypted();
    detail->sparse = h.Sparse();
  }
  if (record.HasAttributeList() && (!record.HasName() || !record.HasUnnamedData()))
    ResolveListed(index, record, !record.HasName(), !record.HasUnnamedData(), detail);

  if (withPath) {
    BuildParentPath(detail->parentReference, &detail->path);
  } else {
    detail->path = UnknownText();
  }
  return kOk;
}

bool CNTFSDrive::FetchExtension(uint64_t extension, uint32_t base) {
  if (extension == base || FetchRecord(extension, m_extensionScratch) != kOk) return false;
  const auto record = std::span<const uint8_t>(m_extensionScratch).first(m_recordSize);
  // Gone, or reused by another file since.
  RecordHeader header;
  return HasFileSignature(record) && ReadRecordHeader(record, &header) && RecordNumber(header.baseReference) == base;
}

void CNTFSDrive::ResolveListed(uint32_t index, const CMFTRecord& base, bool wantName, bool wantData,
                               FileDetail* detail) {
  if (!m_bufferIsMft) return;
  const auto scratch = std::span<const uint8_t>(m_recordScratch).first(m_recordSize);
  std::span<const uint8_t> list;
  const auto& header = base.AttributeListHeader();
  if (!header.nonResident) {
    if (ResidentValue(scratch, header, &list) != kOk) return;
  } else {
    CMFTRecord reader;
    PrepareRecord(&reader);
    if (reader.ReadAttributeListValue(scratch, header, &m_listScratch) != kOk) return;
    list = m_listScratch;
  }
  const auto extension = std::span<const uint8_t>(m_extensionScratch).first(m_recordSize);

  uint64_t dataAt = UINT64_MAX;
  bool settled = false;
  AttributeListWalker entries(list);
  AttributeListEntry e;
  // Bounded by the list's entries; each name entry costs a record copy.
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
  path->clear();
  if (!m_bufferIsMft || m_walkScratch.size() < m_recordSize) {
    *path = UnknownText();
    return;
  }
  const auto scratch = std::span<uint8_t>(m_walkScratch).first(m_recordSize);
  bool unknown = false;
  uint32_t depth = 0;
  uint64_t reference = parentReference;
  // Ends at the root, at a record that is not a folder, at an index past the
  // MFT, at a folder seen before (a cycle), or after kMaxPathDepth folders.
  for (;;) {
    const uint64_t index = RecordNumber(reference);
    if (index >= m_mftDataSize / m_recordSize || depth == kMaxPathDepth ||
        std::find(m_walkChain.begin(), m_walkChain.begin() + depth, index) != m_walkChain.begin() + depth) {
      unknown = true;
      break;
    }
    CMFTRecord folder;
    if (FetchRecord(index, scratch) != kOk) {
      unknown = true;
      break;
    }
    PrepareRecord(&folder);
    if (folder.ParseNameOnly(scratch) != kOk || (folder.NameFlags() & 0x10000000u) == 0) {
      unknown = true;
      break;
    }
    const uint64_t parent = folder.ParentReference();
    const bool root = RecordNumber(parent) == index;
    // The root's own name (".") shows only for what sits in the root.
    if (root && depth > 0) break;
    m_nameScratch.clear();
    AppendUtf16LeAsUtf8(folder.Name(), &m_nameScratch);
    path->insert(0, m_nameScratch);
    path->insert(0, 1, '\\');
    if (root) break;
    m_walkChain[depth++] = static_cast<uint32_t>(index);
    reference = parent;
  }
  if (unknown) path->insert(0, UnknownText());
  const size_t lead = path->find_first_not_of('\\');
  path->erase(0, lead == std::string::npos ? path->size() : lead);
}

Result CNTFSDrive::BufferedRecord(uint32_t index, std::vector<uint8_t>* record) const {
  if (!m_mftLoaded) return kResultNoMft;
  record->resize(m_recordSize);
  return CopyBufferedRecord(index, *record);
}

Result CNTFSDrive::CopyRecordData(uint32_t index, DataSink& out, uint64_t size, ProgressPort* progress) {
  std::vector<uint8_t> record;
  if (const Result r = BufferedRecord(index, &record); r != kOk) return r;
  CMFTRecord parser;
  PrepareRecord(&parser);
  return parser.CopyStreamsToFile(record, index, out, size, progress);
}

Result CNTFSDrive::ListNamedStreams(uint32_t index, std::vector<NamedStream>* streams) {
  streams->clear();
  std::vector<uint8_t> record;
  if (const Result r = BufferedRecord(index, &record); r != kOk) return r;
  CMFTRecord parser;
  PrepareRecord(&parser);
  return parser.ListNamedStreams(record, index, streams);
}

Result CNTFSDrive::CopyNamedStream(uint32_t index, const std::string& name, DataSink& out, ProgressPort* progress) {
  std::vector<uint8_t> record;
  if (const Result r = BufferedRecord(index, &record); r != kOk) return r;
  const std::u16string wide = Utf8ToUtf16(name);
  std::vector<uint8_t> utf16(wide.size() * 2);
  for (size_t i = 0; i < wide.size(); ++i) StoreU16(&utf16[2 * i], static_cast<uint16_t>(wide[i]));
  CMFTRecord parser;
  PrepareRecord(&parser);
  return parser.CopyNamedStream(record, index, utf16, out, progress);
}

void CNTFSDrive::EmptyRecordBuffer() {
  m_mftDataSize = 0;
  m_appendedClusters = 0;
  m_bufferIsMft = false;
}

Result CNTFSDrive::AppendFoundCluster(const uint8_t* cluster) {
  const uint32_t unit = FullScanUnitSize();
  if (unit == 0) return kErrInvalidParameter;
  const uint64_t at = uint64_t{m_appendedClusters} * unit;
  if (at + unit > SIZE_MAX) return kResultCannotGrow;
  try {
    // The old MFT's memory goes at the first append, before the new
    // buffer is taken.
    if (m_appendedClusters == 0) ByteVector().swap(m_mft);
    // The buffer holds exactly the units found: it grows with them
    // (geometrically, so appends stay cheap), and nothing past the last
    // unit is ever read, so nothing needs zeroing.
    m_mft.resize(static_cast<size_t>(at + unit));
  } catch (const std::exception&) {
    return kResultCannotGrow;
  }
  std::memcpy(m_mft.data() + at, cluster, unit);
  m_mftDataSize = at + unit;
  ++m_appendedClusters;
  m_bufferIsMft = false;
  return kOk;
}

bool CNTFSDrive::LocateRecord(uint32_t index, uint64_t* volumeOffset) const {
  uint64_t offset = 0;
  if (!m_runs.Locate(uint64_t{index} * m_recordSize, m_clusterSize, &offset)) return false;
  *volumeOffset = m_volumeStart + offset;
  return true;
}

}  // namespace tovane

namespace tovane {

Result CNTFSDrive::DeleteFile(uint32_t index, int64_t cluster, uint32_t position) {
  if (m_volume == nullptr) return kErrInvalidHandle;
  if (m_recordSize == 0 || m_clusterSize == 0) return kResultNoMft;
  uint64_t offset = 0;
  if (cluster != -1) {
    if (cluster < 0) return kErrInvalidParameter;
    const uint64_t unit = FullScanUnitSize();
    if (uint64_t{position} >= unit / m_recordSize || static_cast<uint64_t>(cluster) >= m_totalClusters)
      return kErrInvalidParameter;
    offset = m_volumeStart + static_cast<uint64_t>(cluster) * m_clusterSize + uint64_t{position} * m_recordSize;
  } else {
    if (!m_mftLoaded) return kResultNoMft;
    if ((uint64_t{index} + 1) * m_recordSize > m_mftDataSize) return kResultIndexPastMft;
    if (!LocateRecord(index, &offset)) return kErrInvalidParameter;
  }
  if (offset > static_cast<uint64_t>(INT64_MAX) - m_recordSize) {
    if (m_messages != nullptr)
      m_messages->Show({kTextDeleteSeekFailed, {}, MessageIcon::Warning, MessageButtons::OkCancel});
    return kErrNegativeSeek;
  }

  // The list is as old as the scan: a record that a file took since then
  // belongs to that file.
  std::vector<uint8_t> current(m_recordSize);
  if (const Result r = m_volume->ReadAt(offset, current.data(), current.size()); r != kOk) return r;
  ApplyFixups(current);
  RecordHeader header;
  if (HasFileSignature(current) && ReadRecordHeader(current, &header)) {
    if (header.InUse()) return kResultRecordUnusable;
    if (const Result r = ZeroFreeDataClusters(current, index); r != kOk) return r;
  }

  const std::vector<uint8_t> zeros(m_recordSize, 0);
  if (cluster == -1) std::memset(m_mft.data() + uint64_t{index} * m_recordSize, 0, m_recordSize);
  return m_volume->WriteAt(offset, zeros.data(), zeros.size());
}

}  // namespace tovane
