#pragma once
// Where a file's streams lie: a stream gathered from its base record and
// the extension records its $ATTRIBUTE_LIST names, ready to be copied.

#include <cstdint>
#include <span>
#include <vector>

#include "ntfs/attribute.h"
#include "ntfs/cluster_reader.h"
#include "ntfs/run_list.h"
#include "platform/result_codes.h"

namespace tovane {

// Gives the other records of the MFT: the extension records that an
// $ATTRIBUTE_LIST names.
class RecordSource {
 public:
  virtual ~RecordSource() = default;
  // Fills `out` (one record size) with record `index`, update sequence
  // applied. 0, or a code when the record cannot be had.
  virtual Result FetchRecord(uint64_t index, std::span<uint8_t> out) = 0;
};

// One $DATA (or other non-resident) stream gathered from a base record and
// its extension records.
struct StreamLayout {
  bool found = false;
  bool resident = false;
  std::vector<uint8_t> value;           // resident value
  std::vector<uint8_t> attributeBytes;  // the whole resident attribute record
  std::vector<DataRun> runs;            // in VCN order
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

// What gathering a stream needs beyond the record: the record size, the
// MFT's other records (null: none to look in) and the volume's clusters.
struct StreamContext {
  uint32_t recordSize = 0;
  RecordSource* records = nullptr;
  const ClusterReader* clusters = nullptr;
};

// The value of an $ATTRIBUTE_LIST (resident, or read from the volume).
// Returns 0, kErrFileNotFound (larger than a list can be, or not starting
// at VCN 0), kResultValueOutside, or a read error.
Result ReadAttributeListValue(std::span<const uint8_t> record, const AttributeHeader& header,
                              const ClusterReader& clusters, std::vector<uint8_t>* value);

// Gathers the stream of `type` named `name` (UTF-16LE; empty for the
// unnamed one) of the base record `record` at `recordIndex`, with the
// extents its $ATTRIBUTE_LIST puts in extension records. 0,
// kErrInvalidParameter for a short record, kResultValueOutside.
Result CollectStream(const StreamContext& context, std::span<const uint8_t> record, uint64_t recordIndex,
                     uint32_t type, std::span<const uint8_t> name, StreamLayout* out);

// The names (UTF-16LE; empty for the unnamed one) of the streams of `type`
// of a base record, its own and those its $ATTRIBUTE_LIST names, each once,
// in the order met.
std::vector<std::vector<uint8_t>> StreamNames(const StreamContext& context, std::span<const uint8_t> record,
                                              uint32_t type);
// The names of the named $DATA streams alone.
std::vector<std::vector<uint8_t>> NamedStreamNames(const StreamContext& context, std::span<const uint8_t> record);

}  // namespace tovane
