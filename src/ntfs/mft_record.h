#pragma once
// CMFTRecord: one NTFS file record, the face the rest of the engine and the
// tests know. It holds the geometry and the ports, and hands the work to
// the parts that do it: ParseFileRecord (file_record.h) for the record's
// facts, CollectStream (stream_layout.h) to find a stream, StreamCopier
// (stream_copy.h) to write it out.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "ntfs/attribute.h"
#include "ntfs/cluster_reader.h"
#include "ntfs/file_detail.h"
#include "ntfs/file_record.h"
#include "ntfs/run_list.h"
#include "ntfs/stream_layout.h"
#include "found/engine_event.h"
#include "platform/result_codes.h"
#include "platform/volume.h"

namespace tovane {

class DataSink;
class Progress;

class CMFTRecord {
 public:
  CMFTRecord() = default;
  CMFTRecord(const CMFTRecord&) = delete;
  CMFTRecord& operator=(const CMFTRecord&) = delete;

  void SetVolumeHandle(Volume* volume) { m_volume = volume; }
  void SetEventSink(EventSink* events) { m_events = events; }
  void SetRecordSource(RecordSource* source) { m_source = source; }
  // Returns 0, or kErrInvalidParameter when a size is 0 or odd (nothing is
  // stored then). `totalClusters` bounds every read (0: no bound known).
  Result SetGeometry(uint64_t volumeStart, uint32_t recordSize, uint32_t clusterSize, uint64_t totalClusters = 0);
  void SetRejectInUse(bool reject) { m_rejectInUse = reject; }

  // The record's facts, for the list: times, attributes, the name, the
  // header of the unnamed $DATA. Reads nothing and allocates nothing; the
  // codes of ParseFileRecord. The record must outlive the questions below.
  Result ParseRecord(std::span<const uint8_t> record);
  // A folder on the parent walk: the name the list gives it, or its 8.3
  // alias when there is nothing else. kErrInvalidParameter for a short
  // record or one without "FILE"; the codes of ParseRecord.
  Result ParseNameOnly(std::span<const uint8_t> record);

  // Facts of the last parse.
  bool InUse() const { return m_parsed.header.InUse(); }
  uint16_t RecordFlags() const { return m_parsed.header.flags; }
  uint16_t SequenceNumber() const { return m_parsed.header.sequence; }
  uint64_t Time(int i) const { return m_parsed.times[static_cast<size_t>(i)]; }
  uint32_t DosAttributes() const { return m_parsed.dosAttributes; }
  bool HasName() const { return !m_fileName.empty(); }
  // The name, UTF-16LE bytes.
  std::span<const uint8_t> Name() const { return FileNameText(m_fileName); }
  uint32_t NameFlags() const { return FileNameFlags(m_fileName); }
  uint64_t ParentReference() const { return FileNameParent(m_fileName); }
  bool HasUnnamedData() const { return m_parsed.hasData; }
  const AttributeHeader& DataHeader() const { return m_parsed.dataHeader; }
  bool HasNamedStreams() const { return m_parsed.hasNamedStreams; }
  bool HasAttributeList() const { return m_parsed.hasAttributeList; }
  const AttributeHeader& AttributeListHeader() const { return m_parsed.listHeader; }

  // Reads `dest.size()` bytes, rounded down to whole clusters, from `lcn`.
  Result ReadRaw(uint64_t lcn, std::span<uint8_t> dest, size_t* got);
  // The value of an $ATTRIBUTE_LIST (resident, or read from the volume).
  Result ReadAttributeListValue(std::span<const uint8_t> record, const AttributeHeader& header,
                                std::vector<uint8_t>* value);
  // Gathers the stream of `type` named `name` (UTF-16LE; empty for the
  // unnamed one) of the base record `record` at `recordIndex`.
  Result CollectStream(std::span<const uint8_t> record, uint64_t recordIndex, uint32_t type,
                       std::span<const uint8_t> name, StreamLayout* out);
  // The names of the streams of `type` of a base record (see StreamNames).
  std::vector<std::vector<uint8_t>> StreamNames(std::span<const uint8_t> record, uint32_t type);

  // Writes the unnamed $DATA of `record` to `out`, byte-exact and cut to its
  // data size; an encrypted file goes out in the raw encrypted form. Named
  // streams are not written (see CopyNamedStream). Returns 0;
  // kErrInvalidParameter for a short record or one without "FILE"; a read
  // or write error; kResultDataIncomplete when parts of the data could not
  // be had.
  Result CopyStreamsToFile(std::span<const uint8_t> record, uint64_t recordIndex, DataSink& out, uint64_t fileSize,
                           Progress* progress);
  // One named $DATA stream, as CopyStreamsToFile writes the unnamed one.
  // kErrFileNotFound when the record has no such stream.
  Result CopyNamedStream(std::span<const uint8_t> record, uint64_t recordIndex, std::span<const uint8_t> name,
                         DataSink& out, Progress* progress);
  Result ListNamedStreams(std::span<const uint8_t> record, uint64_t recordIndex, std::vector<NamedStream>* streams);
  // Writes a gathered stream.
  Result CopyAttributeToFile(const StreamLayout& stream, DataSink& out, Progress* progress);

 private:
  ClusterReader Clusters() const;
  StreamContext Context(const ClusterReader& clusters) const;
  bool IsRecord(std::span<const uint8_t> record) const;

  Volume* m_volume = nullptr;
  EventSink* m_events = nullptr;
  RecordSource* m_source = nullptr;
  uint64_t m_volumeStart = 0;
  uint32_t m_recordSize = 1024;
  uint32_t m_clusterSize = 0;
  uint64_t m_totalClusters = 0;
  bool m_rejectInUse = false;

  ParsedRecord m_parsed;
  // The $FILE_NAME value that names the record.
  std::span<const uint8_t> m_fileName;
};

}  // namespace tovane
