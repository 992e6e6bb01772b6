#pragma once
// CNTFSDrive: the NTFS volume. Reads the boot sector, loads the whole MFT
// into memory once, and answers the scan, recovery and wipe from it. Record
// parsing is done by a CMFTRecord on the stack per question.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "ntfs/file_detail.h"
#include "ntfs/mft_record.h"
#include "platform/volume.h"

namespace tovane {

class DataSink;
class MessagePort;
class ProgressPort;
class WaitPort;

inline constexpr const char* kTextInitializeSeekFailed = "CNTFSDrive::Initialize#SetFilePointer Failed!";
inline constexpr const char* kTextLoadMftSeekFailed = "CNTFSDrive::LoadMFT#SetFilePointer Failed!!";
inline constexpr const char* kTextDeleteSeekFailed = "CNTFSDrive::DeleteFile#SetFilePointer Failed!!";

// Wait window modes.
inline constexpr int kWaitLoadingMft = 1;
inline constexpr int kWaitErasing = 2;

class CNTFSDrive : private RecordSource {
 public:
  // The parent walk gives up after this many folders (a cycle of deleted
  // records ends earlier, when it comes back to a folder it has seen).
  static constexpr uint32_t kMaxPathDepth = 1024;

  CNTFSDrive() = default;
  ~CNTFSDrive() override = default;
  CNTFSDrive(const CNTFSDrive&) = delete;
  CNTFSDrive& operator=(const CNTFSDrive&) = delete;

  // Also forgets that an MFT is loaded (the buffer stays for a reuse).
  void SetVolumeHandle(VolumeHandle volume);
  // The same volume opened again (the wipe's fresh handle): the loaded MFT
  // stays valid.
  void ReplaceVolumeHandle(VolumeHandle volume) { m_volume = std::move(volume); }
  // The same-volume flag is set when `sameVolume` is set and the start
  // sector did not change. Every offset read is shifted by start × size.
  void SetVolumeOrigin(uint32_t startSector, uint32_t bytesPerSector, bool sameVolume);
  // Where messages and the wait window go; either may be null (nothing shown).
  void SetPorts(MessagePort* messages, WaitPort* wait);

  // Reads the boot sector and loads the MFT (from its mirror when the MFT's
  // first record cannot be read). Returns 0; 41 when the MFT of the same
  // volume is still loaded; 15 (not NTFS); 87 (a boot sector whose geometry
  // cannot be); 2, 12, 14, 40, 42, 44, 1200; or a read error.
  Result Initialize(uint32_t* recordCount);
  // Loads the MFT whose record 0 lies at `lcn`. Returns 0; 2 when that
  // record cannot be read (unless `mirror`); 12; 1200 when record 0 is not
  // "$MFT"; the parser's codes; or a read error.
  Result LoadMFT(uint64_t lcn, uint32_t* recordCount, bool mirror);

  // What record `index` is. Returns 0; 12 (no MFT); 18 (past the buffer);
  // 40 (in use, or not a file record); 44 (a value outside the record).
  // Reuse one `detail` across calls: then nothing is allocated per record.
  Result GetFileDetail(uint32_t index, FileDetail* detail, bool withPath);
  // The same for any record, in use or not (a live file's details).
  Result GetRecordDetail(uint32_t index, FileDetail* detail, bool withPath);
  // The parent path of a record whose $FILE_NAME names `parentReference`.
  void BuildParentPath(uint64_t parentReference, std::string* path);

  // Writes the unnamed $DATA of record `index` (or the raw form of an
  // encrypted file) to `out`. `size` is the size GetFileDetail reported;
  // the record's own data size governs. Returns 0; 12; 18; the codes of
  // CMFTRecord::CopyStreamsToFile.
  Result CopyRecordData(uint32_t index, DataSink& out, uint64_t size, ProgressPort* progress);
  // The named $DATA streams of a record, for recovery to write beside it.
  Result ListNamedStreams(uint32_t index, std::vector<NamedStream>* streams);
  Result CopyNamedStream(uint32_t index, const std::string& name, DataSink& out, ProgressPort* progress);

  // Full scan: empties the record buffer (data size and appended count 0)
  // and appends the clusters that begin with a file record; record index k
  // then means record k of that buffer. AppendFoundCluster copies one unit
  // of FullScanUnitSize() bytes: a cluster, or where records are larger than
  // clusters, the record that begins in that cluster. 0, or 45 when the
  // buffer cannot grow (nothing changed then).
  void EmptyRecordBuffer();
  Result AppendFoundCluster(const uint8_t* cluster);
  uint32_t FullScanUnitSize() const { return m_clusterSize > m_recordSize ? m_clusterSize : m_recordSize; }
  void SetFullScan(bool fullScan) { m_fullScan = fullScan; }
  bool IsFullScan() const { return m_fullScan; }
  uint32_t AppendedClusters() const { return m_appendedClusters; }
  // Bytes the record buffer holds in memory now (its capacity).
  size_t RecordBufferBytes() const { return m_mft.capacity(); }

  uint32_t ClusterSize() const { return m_clusterSize; }
  uint32_t RecordSize() const { return m_recordSize; }
  uint64_t TotalClusters() const { return m_totalClusters; }
  uint32_t BytesPerSector() const { return m_bytesPerSector; }
  uint32_t StartSector() const { return m_startSector; }
  uint64_t VolumeStart() const { return m_volumeStart; }
  uint32_t RecordCount() const { return m_recordCount; }

  // What the wipe needs: the volume, the buffer (the loaded MFT, or the
  // found clusters), and the MFT's runs on disk.
  const VolumeHandle& GetVolumeHandle() const { return m_volume; }
  MessagePort* Messages() const { return m_messages; }
  WaitPort* Wait() const { return m_wait; }
  bool IsMftLoaded() const { return m_mftLoaded; }
  // True when the buffer holds the MFT as loaded (not a full scan's clusters).
  bool BufferIsMft() const { return m_bufferIsMft; }
  uint64_t MftDataSize() const { return m_mftDataSize; }
  std::span<uint8_t> MftBuffer() { return std::span<uint8_t>(m_mft).first(static_cast<size_t>(m_mftDataSize)); }
  const MftRunTable& MftRuns() const { return m_runs; }
  // Byte offset on the Volume (volume start included) of MFT record
  // `index`; false when no MFT run holds it.
  bool LocateRecord(uint32_t index, uint64_t* volumeOffset) const;

  // Overwrites a record with zeros on the volume: record `index` of the
  // loaded MFT (cluster -1, a normal-scan row; the buffer's copy is zeroed
  // too), or the record at `position` in the unit found at `cluster` (a
  // full-scan row; any other negative cluster is refused). First the clusters of its non-resident streams that the
  // volume's $Bitmap marks free are zeroed. A record that is in use on the
  // volume now (the volume changed since the scan) is left alone. Returns 0; 12; 18; 40 (in use
  // now); kErrInvalidParameter (no MFT run holds the record); or the
  // volume's read or write error.
  Result DeleteFile(uint32_t index, int64_t cluster, uint32_t position);

 private:
  Result FetchRecord(uint64_t index, std::span<uint8_t> out) override;
  // Record `index` of the buffer (the loaded MFT, or the full scan's found
  // units), update sequence applied: the one way a record is read from it.
  Result CopyBufferedRecord(uint64_t index, std::span<uint8_t> out) const;
  Result BufferedRecord(uint32_t index, std::vector<uint8_t>* record) const;
  void PrepareRecord(CMFTRecord* record);
  Result ReadDetail(uint32_t index, FileDetail* detail, bool withPath, bool rejectInUse);
  // The name or the data size that a base record leaves to its extension
  // records, found through its $ATTRIBUTE_LIST.
  void ResolveListed(uint32_t index, const CMFTRecord& base, bool wantName, bool wantData, FileDetail* detail);
  // Copies extension record `extension` of `base` into m_extensionScratch;
  // false when it is not there or no longer belongs to `base`.
  bool FetchExtension(uint64_t extension, uint32_t base);
  void ShowPlain(const char* text);
  // The wipe's data part (wipe_data.cpp): clusters of the record's
  // non-resident streams that $Bitmap marks free are zeroed.
  Result LoadBitmapLayout(StreamLayout* bitmap);
  Result ReadBitmapBytes(const StreamLayout& bitmap, uint64_t firstByte, size_t count, std::vector<uint8_t>* bytes);
  Result ZeroFreeDataClusters(std::span<const uint8_t> record, uint64_t recordIndex);

  VolumeHandle m_volume;
  MessagePort* m_messages = nullptr;
  WaitPort* m_wait = nullptr;

  uint32_t m_startSector = 0;
  uint32_t m_bytesPerSector = 0;
  uint64_t m_volumeStart = 0;
  bool m_mftLoaded = false;
  bool m_sameVolume = false;
  bool m_fullScan = false;
  bool m_bufferIsMft = false;

  uint32_t m_clusterSize = 0;
  uint32_t m_recordSize = 0;
  uint64_t m_totalClusters = 0;
  uint32_t m_recordCount = 0;

  ByteVector m_mft;
  uint64_t m_mftDataSize = 0;
  uint32_t m_appendedClusters = 0;
  MftRunTable m_runs;

  // Scratch space for the per-record questions, kept so that they do not
  // allocate: the record asked about, a folder of the parent walk, an
  // extension record, a non-resident attribute list.
  std::vector<uint8_t> m_recordScratch;
  std::vector<uint8_t> m_walkScratch;
  std::vector<uint8_t> m_extensionScratch;
  std::vector<uint8_t> m_listScratch;
  std::array<uint32_t, kMaxPathDepth> m_walkChain{};
  std::string m_nameScratch;
};

}  // namespace tovane
