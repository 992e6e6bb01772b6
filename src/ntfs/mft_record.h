#pragma once
// CMFTRecord: one NTFS file record held in memory, and what it points to on
// the volume. CNTFSDrive makes one on the stack per question. Parsing reads
// only the record's bytes (with the update sequence already applied by the
// caller); reading data goes through the Volume it is given.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "ntfs/attribute.h"
#include "ntfs/file_detail.h"
#include "ntfs/run_list.h"
#include "platform/byte_vector.h"
#include "platform/volume.h"

namespace tovane {

class DataSink;
class MessagePort;
enum class MessageIcon;
class ProgressPort;

// Texts shown by the engine (in English, as the engine always showed them).
inline constexpr const char* kTextAllocationTooLarge =
    "Allocation size is too large ( > 1GB). The MFT record may be corrupted.";
inline constexpr const char* kTextAllocationFailed = "Failed to allocate memory. The MFT appears to be too large.";
inline constexpr const char* kTextMftOverflow = "MFT overflow!!";
inline constexpr const char* kTextExtractReadFailed = "CMFTRecord::ExtractFullMFT#ReadRaw Failed!!";
inline constexpr const char* kTextReadRawSeekFailed = "CMFTRecord::ReadRaw#SetFilePointer Failed!!";

// A data error: data that the record names could not be read in full (an
// extension record is gone, a run list is broken). What could be read has
// been written; the caller tells the user the copy is not exact.
inline constexpr int kResultDataIncomplete = 23;

// Largest value the MFT load reads into memory.
inline constexpr uint64_t kMaxAttributeValue = 0x40000000;

// The data runs of the MFT, kept for the wipe to find a record on disk.
struct MftRunTable {
  // Runs record 0's own run list may hold; more makes the MFT too
  // fragmented (42). The lists of its extension records are bounded by
  // their bytes alone, and every run of them is kept.
  static constexpr size_t kMaxRuns = 200;
  std::vector<uint64_t> lengths;  // clusters
  // LCN of each run relative to the previous run of this table (the first
  // relative to 0), whichever extension record the run came from.
  std::vector<int64_t> offsets;
  std::vector<uint64_t> vcns;  // first cluster of the run within the MFT
  uint32_t count = 0;

  void Clear();
  void Add(uint64_t vcn, uint64_t length, uint64_t lcn);
  // The LCN of run `i`, summed from the offsets.
  uint64_t Lcn(uint32_t i) const;
  // Volume byte offset (from the volume start) of MFT byte `offset`; false
  // when no run holds it.
  bool Locate(uint64_t offset, uint32_t clusterSize, uint64_t* volumeOffset) const;
};

// Gives CMFTRecord other records of the MFT: the extension records that an
// $ATTRIBUTE_LIST names.
class RecordSource {
 public:
  virtual ~RecordSource() = default;
  // Fills `out` (one record size) with record `index`, update sequence
  // applied. 0, or a code when the record cannot be had.
  virtual int FetchRecord(uint64_t index, std::span<uint8_t> out) = 0;
};

// One $DATA (or other non-resident) stream gathered from a base record and
// its extension records, ready to be read.
struct StreamLayout {
  bool found = false;
  bool resident = false;
  std::vector<uint8_t> value;  // resident value
  std::vector<uint8_t> attributeBytes;  // the whole resident attribute record
  std::vector<DataRun> runs;   // in VCN order
  uint64_t dataSize = 0;
  uint64_t allocatedSize = 0;
  uint64_t initializedSize = 0;
  uint16_t flags = 0;
  uint16_t compressionUnit = 0;
  // False when an extension record was missing or a run list was broken.
  bool complete = true;

  bool Compressed() const { return (flags & 0x00FF) != 0 && compressionUnit != 0; }
  bool Encrypted() const { return (flags & 0x4000) != 0; }
};

class CMFTRecord {
 public:
  CMFTRecord() = default;
  virtual ~CMFTRecord() = default;
  CMFTRecord(const CMFTRecord&) = delete;
  CMFTRecord& operator=(const CMFTRecord&) = delete;

  void SetVolumeHandle(Volume* volume) { m_volume = volume; }
  void SetMessagePort(MessagePort* messages) { m_messages = messages; }
  void SetRecordSource(RecordSource* source) { m_source = source; }
  // Returns 0, or 87 when a size is 0 or odd (nothing is stored then).
  // `totalClusters` bounds every read (0: no bound known).
  int SetGeometry(uint64_t volumeStart, uint32_t recordSize, uint32_t clusterSize, uint64_t totalClusters = 0);
  void SetRejectInUse(bool reject) { m_rejectInUse = reject; }

  // Names-only parse, for the list: times, attributes, the name, the
  // header of the unnamed $DATA. Reads nothing from the volume and
  // allocates nothing. Returns 0; 87 for a record shorter than the record
  // size; 40 for an in-use record when rejected or a first attribute offset
  // above 1024; 44 when a resident $STANDARD_INFORMATION or $FILE_NAME value
  // lies outside the record.
  int ParseRecord(std::span<const uint8_t> record);
  // Data parse of record 0: reads the MFT's whole $DATA (its extension
  // records included) into the data buffer and fills `runs`. Returns 0; 2
  // when the allocation is above 1 GiB; 14 when memory runs out; 42 for more
  // than 200 runs in record 0; 40, 44, 87 as ParseRecord. Read problems are
  // shown and end the reading, but do not fail the parse.
  int ParseRecord(std::span<const uint8_t> record, MftRunTable* runs);
  // The $FILE_NAME of a folder on the parent walk, chosen as the list
  // chooses a name (a Win32 name first, then another non-DOS one), so that
  // paths name folders as their rows do; a DOS alias only when there is
  // nothing else. Returns 0, 87 (short record or no "FILE"), 40, 44.
  int ParseNameOnly(std::span<const uint8_t> record);

  // Facts of the last parse.
  bool InUse() const { return m_inUse; }
  uint16_t RecordFlags() const { return m_recordFlags; }
  uint16_t SequenceNumber() const { return m_sequence; }
  uint64_t Time(int i) const { return m_times[static_cast<size_t>(i)]; }
  uint32_t DosAttributes() const { return m_dosAttributes; }
  bool HasName() const { return !m_fileName.empty(); }
  // The name, UTF-16LE bytes.
  std::span<const uint8_t> Name() const;
  uint32_t NameFlags() const;
  uint64_t ParentReference() const;
  bool HasUnnamedData() const { return m_hasData; }
  const AttributeHeader& DataHeader() const { return m_dataHeader; }
  bool HasNamedStreams() const { return m_hasNamedStreams; }
  bool HasAttributeList() const { return m_hasAttributeList; }
  const AttributeHeader& AttributeListHeader() const { return m_listHeader; }
  // The data read by the data parse; the caller may take it over.
  ByteVector& Data() { return m_data; }
  uint64_t DataLength() const { return m_dataLength; }

  // Reads `dest.size()` bytes, rounded down to whole clusters, from `lcn`
  // on, in pieces of at most 128 clusters. Returns 0 or the first error;
  // `*got` holds the bytes read.
  int ReadRaw(uint64_t lcn, std::span<uint8_t> dest, size_t* got);

  // The value of an $ATTRIBUTE_LIST (resident, or read from the volume).
  // Returns 0, 2 (too large), 44, or a read error.
  int ReadAttributeListValue(std::span<const uint8_t> record, const AttributeHeader& header,
                             std::vector<uint8_t>* value);

  // Gathers the stream of `type` named `name` (UTF-16LE; empty for the
  // unnamed one) of the base record `record` at `recordIndex`, with the
  // extents its $ATTRIBUTE_LIST puts in extension records.
  int CollectStream(std::span<const uint8_t> record, uint64_t recordIndex, uint32_t type,
                    std::span<const uint8_t> name, StreamLayout* out);

  // Writes the unnamed $DATA of `record` to `out`, byte-exact and cut to its
  // data size; an encrypted file whose $EFS is at hand goes out in the raw
  // encrypted form. Named streams are not written (see CopyNamedStream).
  // Returns 0; 87 for a short record or one without "FILE"; a read or write
  // error; kResultDataIncomplete when parts of the data could not be had.
  int CopyStreamsToFile(std::span<const uint8_t> record, uint64_t recordIndex, DataSink& out, uint64_t fileSize,
                        ProgressPort* progress);
  // One named $DATA stream, as CopyStreamsToFile writes the unnamed one.
  // kErrFileNotFound (2) when the record has no such stream.
  int CopyNamedStream(std::span<const uint8_t> record, uint64_t recordIndex, std::span<const uint8_t> name,
                      DataSink& out, ProgressPort* progress);
  int ListNamedStreams(std::span<const uint8_t> record, uint64_t recordIndex, std::vector<NamedStream>* streams);

  // Writes a gathered stream: resident bytes, plain runs (holes and bytes
  // past the initialized size as zeros), or compression units.
  int CopyAttributeToFile(const StreamLayout& stream, DataSink& out, ProgressPort* progress);

  // An error box with the text of `code`.
  void ShowSystemError(int code);

 private:
  int ParseCommon(std::span<const uint8_t> record);
  int ReadAttributeValue(std::span<const uint8_t> record, const AttributeHeader& header, MftRunTable* runs);
  int ExtractFullMFT(std::span<const uint8_t> record, const AttributeHeader& header, MftRunTable* runs);
  int ReadMftExtensions(std::span<const uint8_t> record, MftRunTable* runs);
  void NoteFilled(size_t at, size_t bytes);
  void ZeroUnfilled();
  int CopyRunToFile(const StreamLayout& stream, DataSink& out, ProgressPort* progress, bool* incomplete);
  int CopyCompressedToFile(const StreamLayout& stream, DataSink& out, ProgressPort* progress, bool* incomplete);
  int CopyEncryptedToFile(std::span<const uint8_t> record, uint64_t recordIndex, const StreamLayout& data,
                          DataSink& out, ProgressPort* progress);
  int WriteZeros(DataSink& out, uint64_t bytes, ProgressPort* progress);
  int ReadClusters(uint64_t lcn, uint64_t count, uint8_t* dest);
  void Show(const char* text, MessageIcon icon, bool okCancel);

  Volume* m_volume = nullptr;
  MessagePort* m_messages = nullptr;
  RecordSource* m_source = nullptr;
  uint64_t m_volumeStart = 0;
  uint32_t m_recordSize = 1024;
  uint32_t m_clusterSize = 0;
  uint64_t m_totalClusters = 0;
  bool m_rejectInUse = false;

  bool m_inUse = false;
  uint16_t m_recordFlags = 0;
  uint16_t m_sequence = 0;
  std::array<uint64_t, 4> m_times{};
  uint32_t m_dosAttributes = 0;
  std::span<const uint8_t> m_fileName;  // the chosen $FILE_NAME value, inside the parsed record
  bool m_hasData = false;
  AttributeHeader m_dataHeader;
  bool m_hasNamedStreams = false;
  bool m_hasAttributeList = false;
  AttributeHeader m_listHeader;

  // The extension record that holds record 0's $FILE_NAME, when the base
  // record does not (m_fileName then points into it).
  std::vector<uint8_t> m_nameRecord;
  ByteVector m_data;
  // The parts of m_data that reads filled, for ZeroUnfilled.
  std::vector<std::pair<size_t, size_t>> m_filled;
  uint64_t m_dataLength = 0;
  uint64_t m_bytesRead = 0;
};

}  // namespace tovane
