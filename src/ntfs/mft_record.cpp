// CMFTRecord: parsing a record from memory, and loading the MFT from record 0.

#include "ntfs/mft_record.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "ntfs/attribute_list.h"
#include "ntfs/fixups.h"
#include "ntfs/ntfs_layout.h"
#include "platform/le_reader.h"
#include "platform/result_codes.h"
#include "ui/message_port.h"

namespace tovane {

using namespace ntfs;

void MftRunTable::Clear() {
  lengths.clear();
  offsets.clear();
  vcns.clear();
  count = 0;
}

void MftRunTable::Add(uint64_t vcn, uint64_t length, uint64_t lcn) {
  const uint64_t previous = count == 0 ? 0 : Lcn(count - 1);
  lengths.push_back(length);
  offsets.push_back(static_cast<int64_t>(lcn - previous));
  vcns.push_back(vcn);
  ++count;
}

uint64_t MftRunTable::Lcn(uint32_t i) const {
  uint64_t lcn = 0;
  for (uint32_t k = 0; k <= i && k < count; ++k) lcn += static_cast<uint64_t>(offsets[k]);
  return lcn;
}

bool MftRunTable::Locate(uint64_t offset, uint32_t clusterSize, uint64_t* volumeOffset) const {
  if (clusterSize == 0) return false;
  const uint64_t vcn = offset / clusterSize;
  uint64_t lcn = 0;
  for (uint32_t i = 0; i < count; ++i) {  // bounded by the table
    lcn += static_cast<uint64_t>(offsets[i]);
    if (vcn >= vcns[i] && vcn - vcns[i] < lengths[i]) {
      *volumeOffset = (lcn + (vcn - vcns[i])) * clusterSize + offset % clusterSize;
      return true;
    }
  }
  return false;
}

int CMFTRecord::SetGeometry(uint64_t volumeStart, uint32_t recordSize, uint32_t clusterSize,
                            uint64_t totalClusters) {
  if (recordSize == 0 || clusterSize == 0 || recordSize % 2 != 0 || clusterSize % 2 != 0)
    return kErrInvalidParameter;
  m_volumeStart = volumeStart;
  m_recordSize = recordSize;
  m_clusterSize = clusterSize;
  m_totalClusters = totalClusters;
  return kOk;
}

std::span<const uint8_t> CMFTRecord::Name() const {
  if (m_fileName.size() <= kFnName) return {};
  const size_t bytes = size_t{m_fileName[kFnNameLength]} * 2;
  return m_fileName.subspan(kFnName, std::min(bytes, m_fileName.size() - kFnName));
}

uint32_t CMFTRecord::NameFlags() const {
  return Fits(m_fileName.size(), kFnFlags, 4) ? LoadU32(&m_fileName[kFnFlags]) : 0;
}

uint64_t CMFTRecord::ParentReference() const {
  return Fits(m_fileName.size(), kFnParentReference, 8) ? LoadU64(&m_fileName[kFnParentReference]) : 0;
}

namespace {

// A $FILE_NAME value that can be used: its name lies inside it.
bool UsableFileName(std::span<const uint8_t> value) {
  if (value.size() < kFnName) return false;
  return Fits(value.size(), kFnName, size_t{value[kFnNameLength]} * 2);
}

bool HasFileSignature(std::span<const uint8_t> record) {
  return record.size() >= 4 && record[0] == 'F' && record[1] == 'I' && record[2] == 'L' && record[3] == 'E';
}

}  // namespace

int CMFTRecord::ParseCommon(std::span<const uint8_t> record) {
  if (record.empty() || record.size() < m_recordSize || m_recordSize < kMinRecordSize) return kErrInvalidParameter;
  record = record.first(m_recordSize);
  m_data.clear();
  m_filled.clear();
  m_dataLength = 0;
  m_bytesRead = 0;
  m_times = {};
  m_dosAttributes = 0;
  m_fileName = {};
  m_hasData = false;
  m_dataHeader = {};
  m_hasNamedStreams = false;
  m_hasAttributeList = false;
  m_listHeader = {};

  m_recordFlags = LoadU16(&record[kRecFlags]);
  m_sequence = LoadU16(&record[kRecSequence]);
  m_inUse = (m_recordFlags & kRecFlagInUse) != 0;
  if (m_rejectInUse && m_inUse) return kResultRecordUnusable;
  const uint32_t first = LoadU16(&record[kRecFirstAttribute]);
  if (first > kMaxFirstAttributeOffset) return kResultRecordUnusable;
  const bool directory = (m_recordFlags & kRecFlagDirectory) != 0;

  AttributeWalker walk(record, first);
  AttributeHeader h;
  while (walk.Next(&h)) {
    switch (h.type) {
      case kAttrStandardInformation: {
        // A non-resident one only occurs in damaged records: no times then.
        if (h.nonResident) break;
        std::span<const uint8_t> value;
        if (const int r = ResidentValue(record, h, &value); r != kOk) return r;
        LeReader v(value);
        m_times = {v.U64(kSiCreationTime), v.U64(kSiModificationTime), v.U64(kSiMftChangeTime),
                   v.U64(kSiAccessTime)};
        m_dosAttributes = v.U32(kSiDosAttributes);
        break;
      }
      case kAttrAttributeList:
        m_hasAttributeList = true;
        m_listHeader = h;
        break;
      case kAttrFileName: {
        if (h.nonResident) break;
        std::span<const uint8_t> value;
        if (const int r = ResidentValue(record, h, &value); r != kOk) return r;
        if (!UsableFileName(value)) break;
        const uint8_t space = value[kFnNamespace];
        // The 8.3 alias of a long name is not the file's name.
        if (space == kNamespaceDos) break;
        m_fileName = value;
        if (directory && space == kNamespaceWin32) return kOk;
        break;
      }
      case kAttrData:
        if (h.nameLength != 0) {
          m_hasNamedStreams = true;
        } else if (!m_hasData && (!h.nonResident || h.lowestVcn == 0)) {
          // The first extent carries the sizes of the whole stream.
          m_hasData = true;
          m_dataHeader = h;
        }
        break;
      case kAttrIndexRoot:
      case kAttrIndexAllocation:
        return kOk;
      default:
        break;
    }
  }
  return kOk;
}

int CMFTRecord::ParseRecord(std::span<const uint8_t> record) { return ParseCommon(record); }

int CMFTRecord::ParseRecord(std::span<const uint8_t> record, MftRunTable* runs) {
  if (const int r = ParseCommon(record); r != kOk) return r;
  if (!m_hasData) return kOk;
  record = record.first(m_recordSize);
  const int r = ReadAttributeValue(record, m_dataHeader, runs);
  if (r == kOk) {
    // Problems with the extension records were shown; what was read stands.
    ReadMftExtensions(record, runs);
  }
  ZeroUnfilled();
  return r;
}

void CMFTRecord::NoteFilled(size_t at, size_t bytes) {
  if (bytes > 0) m_filled.emplace_back(at, at + bytes);
}

void CMFTRecord::ZeroUnfilled() {
  // The buffer was not zeroed before the runs were read into it: what no
  // read filled (sparse runs, gaps, failed reads) becomes zeros, never
  // leftover memory.
  std::sort(m_filled.begin(), m_filled.end());
  size_t at = 0;
  for (const auto& [begin, end] : m_filled) {
    if (begin > at) std::memset(m_data.data() + at, 0, begin - at);
    at = std::max(at, end);
  }
  if (at < m_data.size()) std::memset(m_data.data() + at, 0, m_data.size() - at);
  m_filled.clear();
}

int CMFTRecord::ParseNameOnly(std::span<const uint8_t> record) {
  if (record.empty() || record.size() < m_recordSize || m_recordSize < kMinRecordSize || !HasFileSignature(record))
    return kErrInvalidParameter;
  record = record.first(m_recordSize);
  m_fileName = {};
  m_recordFlags = LoadU16(&record[kRecFlags]);
  m_inUse = (m_recordFlags & kRecFlagInUse) != 0;
  const uint32_t first = LoadU16(&record[kRecFirstAttribute]);
  if (first > kMaxFirstAttributeOffset) return kResultRecordUnusable;

  // The same name as ParseRecord picks for the folder's own row, so that a
  // path names its folders as the list does; a DOS alias only when there is
  // nothing else.
  std::span<const uint8_t> dosName;
  AttributeWalker walk(record, first);
  AttributeHeader h;
  while (walk.Next(&h)) {
    if (h.type == kAttrIndexRoot || h.type == kAttrIndexAllocation) break;
    if (h.type != kAttrFileName || h.nonResident) continue;
    std::span<const uint8_t> value;
    if (const int r = ResidentValue(record, h, &value); r != kOk) return r;
    if (!UsableFileName(value)) continue;
    const uint8_t space = value[kFnNamespace];
    if (space == kNamespaceDos) {
      dosName = value;
      continue;
    }
    m_fileName = value;
    if (space == kNamespaceWin32) break;
  }
  if (m_fileName.empty()) m_fileName = dosName;
  return kOk;
}

void CMFTRecord::Show(const char* text, MessageIcon icon, bool okCancel) {
  if (m_messages == nullptr) return;
  Message m;
  m.text = text;
  m.icon = icon;
  m.buttons = okCancel ? MessageButtons::OkCancel : MessageButtons::Ok;
  m_messages->Show(m);
}

void CMFTRecord::ShowSystemError(int code) {
  if (m_messages != nullptr) tovane::ShowSystemError(*m_messages, code);
}

int CMFTRecord::ReadAttributeValue(std::span<const uint8_t> record, const AttributeHeader& header,
                                   MftRunTable* runs) {
  if (!header.nonResident) {
    std::span<const uint8_t> value;
    if (const int r = ResidentValue(record, header, &value); r != kOk) return r;
    m_data.assign(value.begin(), value.end());
    NoteFilled(0, m_data.size());
    m_dataLength = value.size();
    m_bytesRead = value.size();
    return kOk;
  }
  uint64_t allocated = header.allocatedSize;
  if (allocated == 0 && header.highestVcn >= header.lowestVcn) {
    const uint64_t clusters = header.highestVcn - header.lowestVcn + 1;
    allocated = clusters > kMaxAttributeValue / m_clusterSize ? kMaxAttributeValue + 1 : clusters * m_clusterSize;
  }
  if (allocated > kMaxAttributeValue) {
    Show(kTextAllocationTooLarge, MessageIcon::Error, false);
    return kErrFileNotFound;
  }
  // The MFT cannot be larger than its volume: a damaged claim past it would
  // only cost memory and a zeroing pass for records that cannot exist.
  if (m_totalClusters != 0 && allocated / m_clusterSize > m_totalClusters)
    allocated = m_totalClusters * m_clusterSize;
  try {
    // Left unzeroed: the runs are read into it, and what no run fills is
    // zeroed below.
    m_data.clear();
    m_data.resize(static_cast<size_t>(allocated));
  } catch (const std::bad_alloc&) {
    Show(kTextAllocationFailed, MessageIcon::Error, false);
    return kErrOutOfMemory;
  }
  m_dataLength = std::min(header.dataSize, allocated);

  RunListDecoder decoder(RunListBytes(record, header), header.lowestVcn);
  DataRun run;
  bool reading = true;
  size_t taken = 0;
  // Bounded by the run list's bytes (each run takes at least two) and by
  // kMaxRuns.
  while (decoder.Next(&run) == RunListDecoder::kRun) {
    if (taken++ == MftRunTable::kMaxRuns) return kResultTooFragmented;
    if (run.sparse) continue;
    runs->Add(run.vcn, run.length, run.lcn);
    if (!reading) continue;
    const uint64_t room = m_data.size() / m_clusterSize;
    if (run.vcn >= room || run.length > room - run.vcn) {
      reading = false;
      continue;
    }
    const size_t at = static_cast<size_t>(run.vcn * m_clusterSize);
    size_t got = 0;
    const int r = ReadRaw(run.lcn, std::span<uint8_t>(m_data).subspan(at, static_cast<size_t>(run.length * m_clusterSize)),
                          &got);
    m_bytesRead = std::max<uint64_t>(m_bytesRead, at + got);
    NoteFilled(at, got);
    if (r != kOk) {
      ShowSystemError(r);
      reading = false;
    }
  }
  return kOk;
}

int CMFTRecord::ReadMftExtensions(std::span<const uint8_t> record, MftRunTable* runs) {
  if (!m_hasAttributeList) return kOk;
  std::vector<uint8_t> list;
  if (const int r = ReadAttributeListValue(record, m_listHeader, &list); r != kOk) return r;

  struct Extent {
    uint64_t vcn;
    uint64_t record;
    bool done;
  };
  std::vector<Extent> extents;
  uint64_t nameRecord = 0;
  AttributeListWalker entries(list);
  AttributeListEntry e;
  while (entries.Next(&e)) {
    if (e.type == kAttrData && !e.named && e.lowestVcn > 0 && RecordNumber(e.reference) != 0)
      extents.push_back({e.lowestVcn, RecordNumber(e.reference), false});
    if (e.type == kAttrFileName && nameRecord == 0) nameRecord = RecordNumber(e.reference);
  }
  std::sort(extents.begin(), extents.end(), [](const Extent& a, const Extent& b) { return a.vcn < b.vcn; });

  // An extension record is itself part of the MFT; it can be read once the
  // part of the MFT that holds it is in. Each pass takes at least one.
  // The extension record `index` of the MFT as read so far, fixed up; false
  // when it is not (yet) there or belongs to another file.
  auto fetch = [&](uint64_t index, std::vector<uint8_t>* out) {
    if (index == 0 || index >= m_bytesRead / m_recordSize) return false;
    const auto* at = m_data.data() + index * m_recordSize;
    out->assign(at, at + m_recordSize);
    ApplyFixups(*out);
    return HasFileSignature(*out) && RecordNumber(LoadU64(&(*out)[kRecBaseReference])) == 0;
  };
  std::vector<uint8_t> extension;
  int result = kOk;
  for (size_t pass = 0; pass < extents.size() && result == kOk; ++pass) {
    bool progressed = false;
    for (auto& x : extents) {
      if (x.done || x.record >= m_bytesRead / m_recordSize) continue;
      x.done = true;
      progressed = true;
      if (!fetch(x.record, &extension)) continue;
      AttributeWalker walk(extension, LoadU16(&extension[kRecFirstAttribute]));
      AttributeHeader h;
      while (result == kOk && walk.Next(&h)) {
        if (h.type != kAttrData || h.nameLength != 0 || !h.nonResident || h.lowestVcn != x.vcn) continue;
        result = ExtractFullMFT(extension, h, runs);
      }
      if (result != kOk) break;
    }
    if (!progressed) break;
  }

  // A fragmented MFT may keep even its own $FILE_NAME in an extension record.
  if (m_fileName.empty() && fetch(nameRecord, &m_nameRecord)) {
    AttributeWalker walk(m_nameRecord, LoadU16(&m_nameRecord[kRecFirstAttribute]));
    AttributeHeader h;
    std::span<const uint8_t> value;
    while (m_fileName.empty() && walk.Next(&h))
      if (h.type == kAttrFileName && ResidentValue(m_nameRecord, h, &value) == kOk && UsableFileName(value) &&
          value[kFnNamespace] != kNamespaceDos)
        m_fileName = value;
  }
  return result;
}

int CMFTRecord::ExtractFullMFT(std::span<const uint8_t> record, const AttributeHeader& header,
                               MftRunTable* runs) {
  RunListDecoder decoder(RunListBytes(record, header), header.lowestVcn);
  DataRun run;
  // Bounded by the run list's bytes: each run takes at least two.
  while (decoder.Next(&run) == RunListDecoder::kRun) {
    if (run.sparse) continue;
    const uint64_t room = m_data.size() / m_clusterSize;
    if (run.vcn >= room || run.length > room - run.vcn) {
      Show(kTextMftOverflow, MessageIcon::None, false);
      return kResultOverflow;
    }
    const size_t at = static_cast<size_t>(run.vcn * m_clusterSize);
    size_t got = 0;
    const int r =
        ReadRaw(run.lcn, std::span<uint8_t>(m_data).subspan(at, static_cast<size_t>(run.length * m_clusterSize)), &got);
    NoteFilled(at, got);
    if (r != kOk) {
      Show(kTextExtractReadFailed, MessageIcon::None, false);
      return r;
    }
    m_bytesRead = std::max<uint64_t>(m_bytesRead, at + got);
    runs->Add(run.vcn, run.length, run.lcn);
  }
  return kOk;
}

int CMFTRecord::ReadAttributeListValue(std::span<const uint8_t> record, const AttributeHeader& header,
                                       std::vector<uint8_t>* value) {
  if (!header.nonResident) {
    std::span<const uint8_t> v;
    if (const int r = ResidentValue(record, header, &v); r != kOk) return r;
    value->assign(v.begin(), v.end());
    return kOk;
  }
  if (header.dataSize > kMaxAttributeListSize || header.lowestVcn != 0) return kErrFileNotFound;
  const uint64_t clusters = (header.dataSize + m_clusterSize - 1) / m_clusterSize;
  value->assign(static_cast<size_t>(clusters * m_clusterSize), 0);
  RunListDecoder decoder(RunListBytes(record, header), 0);
  DataRun run;
  // Bounded by the run list's bytes and by the list's own clusters.
  while (decoder.Next(&run) == RunListDecoder::kRun && run.vcn < clusters) {
    const uint64_t n = std::min(run.length, clusters - run.vcn);
    if (run.sparse) continue;
    size_t got = 0;
    auto dest = std::span<uint8_t>(*value).subspan(static_cast<size_t>(run.vcn * m_clusterSize),
                                                   static_cast<size_t>(n * m_clusterSize));
    if (const int r = ReadRaw(run.lcn, dest, &got); r != kOk) return r;
  }
  value->resize(static_cast<size_t>(header.dataSize));
  return kOk;
}

}  // namespace tovane
