/*
 * Produces NTFS structures as plain byte vectors that tests can patch before parsing. RunList and
 * AttributeList make attribute values, RecordBuilder wraps values in attributes and Build lays
 * them out as one protected record. ImageBuilder copies such records into a volume image, and
 * Volume wraps that image for the code under test. Sizes, run lists and attribute order are taken
 * as given, so a test can make them disagree on purpose.
 */
#pragma once
// Hand-built NTFS records and volumes for what no tool makes: damaged
// records, hostile run lists, EFS records. A record is built in its on-disk
// form, with the update sequence number at the end of every 512-byte stride,
// so every parse goes through the fixups as it does on a real volume.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/le_reader.h"
#include "platform/text.h"
#include "platform/volume.h"

namespace tovane::test {

// Two bytes per UTF-16 unit and no terminator, so size() / 2 is the name length that the headers
// store.
inline std::vector<uint8_t> Utf16Bytes(const std::string& utf8) {
  const std::u16string wide = Utf8ToUtf16(utf8);
  std::vector<uint8_t> out(wide.size() * 2);
  for (size_t i = 0; i < wide.size(); ++i) StoreU16(&out[2 * i], static_cast<uint16_t>(wide[i]));
  return out;
}

// A run list from (length, lcn) pairs; lcn < 0 makes a sparse run. Fields
// use the fewest bytes, as Windows writes them.
struct Run {
  uint64_t length;
  // An absolute cluster number; RunList turns it into a difference. 0 is a real cluster, not a
  // sparse run.
  int64_t lcn;
};
// {{4, 100}, {2, 40}} gives 11 04 64, then 11 02 C4, then 00: the second offset is 40 - 100 = -60,
// stored as C4.
inline std::vector<uint8_t> RunList(const std::vector<Run>& runs) {
  std::vector<uint8_t> out;
  int64_t previous = 0;
  // Finds the smallest byte count that holds v. A signed value needs room for its sign: an offset
  // of 200 takes two bytes, C8 00, because C8 alone would read back as -56.
  auto bytesFor = [](int64_t v, bool isSigned) {
    size_t n = 1;
    // Stopping at 8 keeps the shifts below the width of the 64-bit type.
    while (n < 8) {
      const int64_t lo = isSigned ? -(int64_t{1} << (8 * n - 1)) : 0;
      const int64_t hi = isSigned ? (int64_t{1} << (8 * n - 1)) - 1 : (int64_t{1} << (8 * n)) - 1;
      if (v >= lo && v <= hi) break;
      ++n;
    }
    return n;
  };
  for (const auto& r : runs) {
    const size_t ls = bytesFor(static_cast<int64_t>(r.length), false);
    // A sparse run keeps zero offset bytes and leaves `previous` alone, so the next real run
    // counts from the last real one.
    size_t os = 0;
    int64_t delta = 0;
    if (r.lcn >= 0) {
      delta = r.lcn - previous;
      os = bytesFor(delta, true);
      previous = r.lcn;
    }
    // The low nibble is the number of length bytes, the high nibble the number of offset bytes.
    out.push_back(static_cast<uint8_t>(ls | (os << 4)));
    for (size_t i = 0; i < ls; ++i) out.push_back(static_cast<uint8_t>(r.length >> (8 * i)));
    for (size_t i = 0; i < os; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint64_t>(delta) >> (8 * i)));
  }
  // A zero header byte ends the list; with no runs it is the whole list.
  out.push_back(0);
  return out;
}

// An $ATTRIBUTE_LIST value of unnamed entries, each the attribute's type,
// its first VCN and the reference of the record that holds it.
struct ListEntry {
  uint32_t type;
  uint64_t lowestVcn;
  // The record number is in the low 48 bits, its sequence number in the top 16.
  uint64_t reference;
};
// Entries keep the caller's order and aren't sorted.
inline std::vector<uint8_t> AttributeList(const std::vector<ListEntry>& entries) {
  std::vector<uint8_t> out;
  for (const ListEntry& entry : entries) {
    // The fixed fields end at 0x1A; 0x20 is that rounded up to 8, and the name length at 0x06
    // stays 0.
    std::vector<uint8_t> e(0x20, 0);
    StoreU32(&e[0x00], entry.type);
    StoreU16(&e[0x04], 0x20);
    e[0x07] = 0x1A;  // where the (absent) name would start
    StoreU64(&e[0x08], entry.lowestVcn);
    StoreU64(&e[0x10], entry.reference);
    out.insert(out.end(), e.begin(), e.end());
  }
  return out;
}

// Marks a folder in the flags of $FILE_NAME; the record header has its own folder bit, 2.
inline constexpr uint32_t kDirFlag = 0x10000000;

// Collects finished attributes in call order, which is also their order on disk; tests of name
// choice and damaged records depend on that. Build is const, so one builder can give several
// records. The attributes and the 8-byte end marker must fit in the record size.
class RecordBuilder {
 public:
  // The size must be a multiple of 512, since Build protects whole strides.
  explicit RecordBuilder(uint32_t size = 1024) : size_(size) {}

  // Bit 1 means in use and bit 2 a folder, so the default 0 is a deleted file.
  RecordBuilder& Flags(uint16_t flags) {
    flags_ = flags;
    return *this;
  }
  // The reuse count of the record, not the update sequence number, which is passed to Build.
  RecordBuilder& Sequence(uint16_t sequence) {
    sequence_ = sequence;
    return *this;
  }
  // Non-zero makes this an extension record of the record referred to.
  RecordBuilder& Base(uint64_t reference) {
    base_ = reference;
    return *this;
  }
  RecordBuilder& StandardInformation(uint64_t created, uint64_t modified, uint64_t changed, uint64_t accessed,
                                     uint32_t dos) {
    std::vector<uint8_t> v(0x48, 0);
    StoreU64(&v[0x00], created);
    StoreU64(&v[0x08], modified);
    StoreU64(&v[0x10], changed);
    StoreU64(&v[0x18], accessed);
    StoreU32(&v[0x20], dos);
    return Resident(0x10, v);
  }
  // nameSpace is 0 for POSIX, 1 for Win32, 2 for DOS and 3 for Win32 and DOS in one. dataSize is
  // the name's own copy of the size and need not match the $DATA.
  RecordBuilder& FileName(uint64_t parent, const std::string& name, uint8_t nameSpace = 1, uint32_t flags = 0,
                          uint64_t dataSize = 0) {
    const auto n = Utf16Bytes(name);
    std::vector<uint8_t> v(0x42 + n.size(), 0);
    StoreU64(&v[0x00], parent);
    StoreU64(&v[0x30], dataSize);
    StoreU32(&v[0x38], flags);
    // The length is one byte and counts UTF-16 units, so a name can have at most 255.
    v[0x40] = static_cast<uint8_t>(n.size() / 2);
    v[0x41] = nameSpace;
    std::copy(n.begin(), n.end(), v.begin() + 0x42);
    return Resident(0x30, v);
  }
  RecordBuilder& ResidentData(const std::vector<uint8_t>& value, const std::string& name = "", uint16_t flags = 0) {
    return Resident(0x80, value, name, flags);
  }
  // A resident attribute of any type.
  RecordBuilder& Resident(uint32_t type, const std::vector<uint8_t>& value, const std::string& name = "",
                          uint16_t flags = 0) {
    const auto n = Utf16Bytes(name);
    // The name follows the 0x18-byte header and the value comes after it: a 15-character name
    // takes 30 bytes, so the value starts at Align8(54) = 56.
    const size_t valueOffset = Align8(0x18 + n.size());
    // Padding keeps the next attribute on an 8-byte boundary, while the length stored at 0x10
    // stays unpadded: 5 bytes of value make a 32-byte attribute.
    std::vector<uint8_t> a(Align8(valueOffset + value.size()), 0);
    Header(a, type, false, n, 0x18, flags);
    StoreU32(&a[0x10], static_cast<uint32_t>(value.size()));
    StoreU16(&a[0x14], static_cast<uint16_t>(valueOffset));
    std::copy(value.begin(), value.end(), a.begin() + static_cast<ptrdiff_t>(valueOffset));
    attributes_.push_back(std::move(a));
    return *this;
  }
  struct NonResidentSpec {
    std::vector<uint8_t> runList;
    uint64_t allocated = 0;
    uint64_t dataSize = 0;
    uint64_t initialized = UINT64_MAX;  // UINT64_MAX: same as dataSize
    uint64_t lowestVcn = 0;
    // Inclusive: an extent of 3 clusters from VCN 0 has 2 here.
    uint64_t highestVcn = 0;
    std::string name;
    uint16_t flags = 0;
    uint16_t compressionUnit = 0;
  };
  RecordBuilder& NonResident(uint32_t type, const NonResidentSpec& s) {
    const auto n = Utf16Bytes(s.name);
    // A compressed attribute has eight more header bytes, left zero here; the name and run list
    // move behind them.
    const size_t headerSize = s.compressionUnit != 0 ? 0x48 : 0x40;
    const size_t runOffset = Align8(headerSize + n.size());
    std::vector<uint8_t> a(Align8(runOffset + s.runList.size()), 0);
    Header(a, type, true, n, headerSize, s.flags);
    StoreU64(&a[0x10], s.lowestVcn);
    StoreU64(&a[0x18], s.highestVcn);
    StoreU16(&a[0x20], static_cast<uint16_t>(runOffset));
    StoreU16(&a[0x22], s.compressionUnit);
    StoreU64(&a[0x28], s.allocated);
    StoreU64(&a[0x30], s.dataSize);
    StoreU64(&a[0x38], s.initialized == UINT64_MAX ? s.dataSize : s.initialized);
    std::copy(s.runList.begin(), s.runList.end(), a.begin() + static_cast<ptrdiff_t>(runOffset));
    attributes_.push_back(std::move(a));
    return *this;
  }
  RecordBuilder& NonResidentData(const NonResidentSpec& s) { return NonResident(0x80, s); }
  // Raw attribute bytes, used as they are (for damaged headers).
  RecordBuilder& Raw(std::vector<uint8_t> bytes) {
    // Nothing is padded, so the next attribute starts right after these bytes.
    attributes_.push_back(std::move(bytes));
    return *this;
  }

  // The record as it lies on disk.
  std::vector<uint8_t> Build(uint16_t usn = 0x0101) const {
    std::vector<uint8_t> r(size_, 0);
    r[0] = 'F', r[1] = 'I', r[2] = 'L', r[3] = 'E';
    const size_t strides = size_ / 512;
    StoreU16(&r[0x04], 0x30);
    // One entry for the sequence number and one for each stride: 3 for a 1024-byte record.
    StoreU16(&r[0x06], static_cast<uint16_t>(strides + 1));
    StoreU16(&r[0x10], sequence_);
    StoreU16(&r[0x12], 1);
    // The first attribute follows the array: 0x30 + 6 = 0x36, rounded to 0x38 for 1024 bytes.
    // Tests that patch a built record count from this offset.
    const size_t first = Align8(0x30 + 2 * (strides + 1));
    StoreU16(&r[0x14], static_cast<uint16_t>(first));
    StoreU16(&r[0x16], flags_);
    StoreU64(&r[0x20], base_);
    size_t at = first;
    for (const auto& a : attributes_) {
      std::copy(a.begin(), a.end(), r.begin() + static_cast<ptrdiff_t>(at));
      at += a.size();
    }
    StoreU32(&r[at], 0xFFFFFFFF);
    // The used size covers the end marker and four zero bytes after it.
    at += 8;
    StoreU32(&r[0x18], static_cast<uint32_t>(at));
    StoreU32(&r[0x1C], size_);
    // Protect: the real last two bytes of each stride go to the array.
    StoreU16(&r[0x30], usn);
    // This has to come after all other writes, or the array would save stale bytes. The stride
    // ends are 510 and 1022 in a 1024-byte record.
    for (size_t i = 0; i < strides; ++i) {
      const size_t end = (i + 1) * 512 - 2;
      r[0x30 + 2 * (i + 1)] = r[end];
      r[0x30 + 2 * (i + 1) + 1] = r[end + 1];
      StoreU16(&r[end], usn);
    }
    return r;
  }

  static size_t Align8(size_t n) { return (n + 7) & ~size_t{7}; }

 private:
  // `a` must already have its final size, because the stored attribute length comes from it.
  static void Header(std::vector<uint8_t>& a, uint32_t type, bool nonResident, const std::vector<uint8_t>& name,
                     size_t nameOffset, uint16_t flags) {
    StoreU32(&a[0x00], type);
    StoreU32(&a[0x04], static_cast<uint32_t>(a.size()));
    a[0x08] = nonResident ? 1 : 0;
    a[0x09] = static_cast<uint8_t>(name.size() / 2);
    StoreU16(&a[0x0A], static_cast<uint16_t>(name.empty() ? 0 : nameOffset));
    StoreU16(&a[0x0C], flags);
    std::copy(name.begin(), name.end(), a.begin() + static_cast<ptrdiff_t>(nameOffset));
  }

  uint32_t size_;
  uint16_t flags_ = 0;
  uint16_t sequence_ = 1;
  uint64_t base_ = 0;
  std::vector<std::vector<uint8_t>> attributes_;
};

// A small NTFS volume in memory: boot sector, an MFT of `mftRecords`
// records in one run at `mftLcn`, its mirror (the first four records), the
// root folder (record 5). Tests put their records from 16 on.
class ImageBuilder {
 public:
  // By default the image is 2 MiB, with the mirror in cluster 8 and the MFT in clusters 16 to 31
  // (64 records of 1024 bytes), so tests can place data from cluster 32 on.
  struct Geometry {
    uint32_t bytesPerSector = 512;
    uint32_t clusterSize = 4096;
    uint32_t recordSize = 1024;
    uint64_t totalClusters = 512;
    uint64_t mftLcn = 16;
    uint64_t mirrorLcn = 8;
    uint32_t mftRecords = 64;
  };

  ImageBuilder() : ImageBuilder(Geometry{}) {}
  explicit ImageBuilder(const Geometry& g) : g_(g), image_(g.totalClusters * g.clusterSize, 0) {
    auto& b = image_;
    b[0] = 0xEB, b[1] = 0x52, b[2] = 0x90;
    std::copy_n("NTFS    ", 8, b.begin() + 3);
    StoreU16(&b[0x0B], static_cast<uint16_t>(g.bytesPerSector));
    b[0x0D] = static_cast<uint8_t>(g.clusterSize / g.bytesPerSector);
    // One less than the volume's sectors, because the last one is kept for the backup boot sector.
    StoreU64(&b[0x28], g.totalClusters * (g.clusterSize / g.bytesPerSector) - 1);
    StoreU64(&b[0x30], g.mftLcn);
    StoreU64(&b[0x38], g.mirrorLcn);
    // A record of at least a cluster is stored as a cluster count, a smaller one as a negative
    // power of two: 1024 gives -10, the byte 0xF6.
    b[0x40] = g.recordSize >= g.clusterSize ? static_cast<uint8_t>(g.recordSize / g.clusterSize)
                                            : static_cast<uint8_t>(-Log2(g.recordSize));
    b[0x1FE] = 0x55, b[0x1FF] = 0xAA;

    const uint64_t mftBytes = uint64_t{g.mftRecords} * g.recordSize;
    const uint64_t mftClusters = (mftBytes + g.clusterSize - 1) / g.clusterSize;
    RecordBuilder::NonResidentSpec data;
    data.runList = RunList({{mftClusters, static_cast<int64_t>(g.mftLcn)}});
    data.allocated = mftClusters * g.clusterSize;
    data.dataSize = mftBytes;
    data.highestVcn = mftClusters - 1;
    SetRecord(0, RecordBuilder(g.recordSize)
                     .Flags(1)
                     .StandardInformation(1, 2, 3, 4, 6)
                     .FileName(5, "$MFT", 3, 6)
                     .NonResidentData(data)
                     .Build());
    // The root folder names itself, record 5, as its parent.
    SetRecord(5, RecordBuilder(g.recordSize)
                     .Flags(3)
                     .StandardInformation(1, 2, 3, 4, 6)
                     .FileName(5, ".", 3, kDirFlag)
                     .Build());
  }

  const Geometry& geometry() const { return g_; }
  std::vector<uint8_t>& bytes() { return image_; }
  // Holds for the single MFT run laid down by the constructor: record 16 is at 16 * 4096 + 16 *
  // 1024 = 81920.
  uint64_t RecordOffset(uint32_t index) const { return g_.mftLcn * g_.clusterSize + uint64_t{index} * g_.recordSize; }

  // Expects a record of the geometry's record size; the first four also go to the mirror, so both
  // copies agree.
  void SetRecord(uint32_t index, const std::vector<uint8_t>& record) {
    std::copy(record.begin(), record.end(), image_.begin() + static_cast<ptrdiff_t>(RecordOffset(index)));
    if (index < 4) {
      const uint64_t mirror = g_.mirrorLcn * g_.clusterSize + uint64_t{index} * g_.recordSize;
      std::copy(record.begin(), record.end(), image_.begin() + static_cast<ptrdiff_t>(mirror));
    }
  }
  void WriteClusters(uint64_t lcn, const std::vector<uint8_t>& bytes) {
    std::copy(bytes.begin(), bytes.end(), image_.begin() + static_cast<ptrdiff_t>(lcn * g_.clusterSize));
  }
  std::shared_ptr<MemoryVolume> Volume(bool writable = false) const {
    return std::make_shared<MemoryVolume>(image_, writable);
  }

  // A deleted file `name` in folder `parent` with resident data.
  std::vector<uint8_t> DeletedFile(uint32_t parent, const std::string& name, const std::vector<uint8_t>& data) const {
    // No Flags call: the default 0 is what makes the file deleted.
    return RecordBuilder(g_.recordSize)
        .StandardInformation(10, 20, 30, 40, 0x20)
        .FileName(parent, name, 1, 0x20, data.size())
        .ResidentData(data)
        .Build();
  }
  // A folder (deleted unless `inUse`).
  std::vector<uint8_t> Folder(uint32_t parent, const std::string& name, bool inUse = false) const {
    return RecordBuilder(g_.recordSize)
        .Flags(inUse ? 3 : 2)
        .StandardInformation(10, 20, 30, 40, 0x10)
        .FileName(parent, name, 1, kDirFlag)
        .Build();
  }

 private:
  static int Log2(uint32_t v) {
    int n = 0;
    while (v > 1) v >>= 1, ++n;
    return n;
  }
  Geometry g_;
  std::vector<uint8_t> image_;
};

}  // namespace tovane::test
