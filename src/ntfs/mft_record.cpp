/*
 * Answers questions about one NTFS file record and copies its streams out, leaving the real work
 * to free functions and StreamCopier. The object keeps the geometry, the ports and the last parse;
 * calls that touch the volume build a fresh ClusterReader from them, so the volume and SetGeometry
 * must come first. A copy gathers the stream's layout, then writes it. The name is a view set by
 * the two parse calls.
 */
#include "ntfs/mft_record.h"

#include "ntfs/name_text.h"
#include "ntfs/ntfs_layout.h"
#include "ntfs/stream_copy.h"

namespace tovane {

using namespace ntfs;

namespace {

// Eight UTF-16LE bytes without a terminator, the form in which CollectStream takes a name.
constexpr uint8_t kEfsName[] = {'$', 0, 'E', 0, 'F', 0, 'S', 0};

}  // namespace

Result CMFTRecord::SetGeometry(uint64_t volumeStart, uint32_t recordSize, uint32_t clusterSize,
                               uint64_t totalClusters) {
  // Evenness is the only shape tested: 1026 passes like 1024. A record size below kMinRecordSize
  // is stored too, and IsRecord then turns down every record.
  if (recordSize == 0 || clusterSize == 0 || recordSize % 2 != 0 || clusterSize % 2 != 0)
    return kErrInvalidParameter;
  m_volumeStart = volumeStart;
  m_recordSize = recordSize;
  m_clusterSize = clusterSize;
  m_totalClusters = totalClusters;
  return kOk;
}

ClusterReader CMFTRecord::Clusters() const {
  return ClusterReader(m_volume, m_volumeStart, m_clusterSize, m_totalClusters, m_events);
}

// The context holds the address of `clusters`, so callers keep the reader in a local that lives as
// long as the context.
StreamContext CMFTRecord::Context(const ClusterReader& clusters) const {
  return StreamContext{m_recordSize, m_source, &clusters};
}

bool CMFTRecord::IsRecord(std::span<const uint8_t> record) const {
  return record.size() >= m_recordSize && m_recordSize >= kMinRecordSize && HasFileSignature(record);
}

Result CMFTRecord::ParseRecord(std::span<const uint8_t> record) {
  const Result r = ParseFileRecord(record, m_recordSize, m_rejectInUse, &m_parsed);
  // Taken whatever `r` is, so the name follows m_parsed even after a failed parse.
  m_fileName = m_parsed.names.Chosen();
  return r;
}

Result CMFTRecord::ParseNameOnly(std::span<const uint8_t> record) {
  // Returning here leaves the facts and name of the previous parse in place.
  if (!IsRecord(record)) return kErrInvalidParameter;
  // Passes false where ParseRecord passes m_rejectInUse, so that setting has no effect on folder
  // names.
  const Result r = ParseFileRecord(record, m_recordSize, false, &m_parsed);
  // The same name as the folder's own row shows, so that a path names its
  // folders as the list does; a DOS alias only when there is nothing else.
  m_fileName = m_parsed.names.ChosenOrAlias();
  return r;
}

Result CMFTRecord::ReadRaw(uint64_t lcn, std::span<uint8_t> dest, size_t* got) {
  return Clusters().ReadRaw(lcn, dest, got);
}

Result CMFTRecord::ReadAttributeListValue(std::span<const uint8_t> record, const AttributeHeader& header,
                                          std::vector<uint8_t>* value) {
  // Unqualified, the name would find this member and not the free function.
  return tovane::ReadAttributeListValue(record, header, Clusters(), value);
}

Result CMFTRecord::CollectStream(std::span<const uint8_t> record, uint64_t recordIndex, uint32_t type,
                                 std::span<const uint8_t> name, StreamLayout* out) {
  const ClusterReader clusters = Clusters();
  return tovane::CollectStream(Context(clusters), record, recordIndex, type, name, out);
}

std::vector<std::vector<uint8_t>> CMFTRecord::StreamNames(std::span<const uint8_t> record, uint32_t type) {
  // An unusable record gives the same empty list as one without such streams.
  if (!IsRecord(record)) return {};
  const ClusterReader clusters = Clusters();
  return tovane::StreamNames(Context(clusters), record, type);
}

Result CMFTRecord::CopyAttributeToFile(const StreamLayout& stream, DataSink& out, Progress* progress) {
  const ClusterReader clusters = Clusters();
  return StreamCopier(clusters).Copy(stream, out, progress);
}

Result CMFTRecord::CopyStreamsToFile(std::span<const uint8_t> record, uint64_t recordIndex, DataSink& out,
                                     uint64_t /*fileSize: the record's own data size governs*/,
                                     Progress* progress) {
  if (!IsRecord(record)) return kErrInvalidParameter;
  const ClusterReader clusters = Clusters();
  const StreamContext context = Context(clusters);
  StreamLayout data;
  if (const Result r = tovane::CollectStream(context, record, recordIndex, kAttrData, {}, &data); r != kOk) return r;
  StreamCopier copier(clusters);
  // A missing or resident stream takes the plain path even when flagged encrypted; only encrypted
  // clusters need $EFS beside them.
  if (!data.found || !data.Encrypted() || data.resident) return copier.Copy(data, out, progress);
  StreamLayout efs;
  if (const Result r = tovane::CollectStream(context, record, recordIndex, kAttrLoggedUtilityStream, kEfsName, &efs);
      r != kOk)
    return r;
  // `efs` is handed on even when it was not found; only a failed search stops the copy earlier.
  return copier.CopyEncrypted(data, efs, out, progress);
}

Result CMFTRecord::CopyNamedStream(std::span<const uint8_t> record, uint64_t recordIndex,
                                   std::span<const uint8_t> name, DataSink& out, Progress* progress) {
  // An empty name would select the unnamed stream.
  if (!IsRecord(record) || name.empty()) return kErrInvalidParameter;
  const ClusterReader clusters = Clusters();
  StreamLayout stream;
  if (const Result r = tovane::CollectStream(Context(clusters), record, recordIndex, kAttrData, name, &stream);
      r != kOk)
    return r;
  // Absence is certain only after a complete search; otherwise the stream may sit in a part that
  // could not be had.
  if (!stream.found) return stream.complete ? kErrFileNotFound : kResultDataIncomplete;
  return StreamCopier(clusters).Copy(stream, out, progress);
}

Result CMFTRecord::ListNamedStreams(std::span<const uint8_t> record, uint64_t recordIndex,
                                    std::vector<NamedStream>* streams) {
  streams->clear();
  if (!IsRecord(record)) return kErrInvalidParameter;
  const ClusterReader clusters = Clusters();
  const StreamContext context = Context(clusters);
  for (const auto& name : NamedStreamNames(context, record)) {  // bounded by the attributes and list entries
    StreamLayout stream;
    // An error ends the listing, but entries already pushed stay in `streams`.
    if (const Result r = tovane::CollectStream(context, record, recordIndex, kAttrData, name, &stream); r != kOk)
      return r;
    // A name without a found layout is left out, and the call can still return kOk.
    if (!stream.found) continue;
    NamedStream s;
    AppendUtf16LeAsUtf8(name, &s.name);
    s.size = stream.dataSize;
    s.compressed = stream.Compressed();
    s.sparse = (stream.flags & kAttFlagSparse) != 0;
    s.encrypted = stream.Encrypted();
    streams->push_back(std::move(s));
  }
  return kOk;
}

}  // namespace tovane
