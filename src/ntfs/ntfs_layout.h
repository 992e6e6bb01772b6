#pragma once
// Offsets and values of the NTFS on-disk structures the engine reads. Every
// field is read through LeReader / LoadU* at these offsets; nothing is cast.

#include <cstddef>
#include <cstdint>

namespace tovane::ntfs {

// File record header.
inline constexpr size_t kRecSignature = 0x00;       // "FILE"
inline constexpr size_t kRecUsaOffset = 0x04;       // u16
inline constexpr size_t kRecUsaCount = 0x06;        // u16: 1 + sectors covered
inline constexpr size_t kRecSequence = 0x10;        // u16
inline constexpr size_t kRecFirstAttribute = 0x14;  // u16
inline constexpr size_t kRecFlags = 0x16;           // u16
inline constexpr size_t kRecBaseReference = 0x20;   // u64
inline constexpr uint16_t kRecFlagInUse = 0x0001;
inline constexpr uint16_t kRecFlagDirectory = 0x0002;
// Smallest record the parsers take: the header fields they read.
inline constexpr uint32_t kMinRecordSize = 0x30;
// A first attribute offset above this marks a record as unusable.
inline constexpr uint32_t kMaxFirstAttributeOffset = 1024;

// The update sequence protects every 512 bytes of a record, whatever the
// sector size of the disk.
inline constexpr size_t kFixupStride = 512;

// Attribute types.
inline constexpr uint32_t kAttrStandardInformation = 0x10;
inline constexpr uint32_t kAttrAttributeList = 0x20;
inline constexpr uint32_t kAttrFileName = 0x30;
inline constexpr uint32_t kAttrData = 0x80;
inline constexpr uint32_t kAttrIndexRoot = 0x90;
inline constexpr uint32_t kAttrIndexAllocation = 0xA0;
inline constexpr uint32_t kAttrLoggedUtilityStream = 0x100;
inline constexpr uint32_t kAttrEnd = 0xFFFFFFFF;

// Attribute header (common part).
inline constexpr size_t kAttType = 0x00;
inline constexpr size_t kAttLength = 0x04;
inline constexpr size_t kAttNonResident = 0x08;
inline constexpr size_t kAttNameLength = 0x09;  // u8, UTF-16 units
inline constexpr size_t kAttNameOffset = 0x0A;  // u16
inline constexpr size_t kAttFlags = 0x0C;       // u16
// Resident part.
inline constexpr size_t kAttValueLength = 0x10;  // u32
inline constexpr size_t kAttValueOffset = 0x14;  // u16
inline constexpr size_t kResidentHeaderSize = 0x18;
// Non-resident part.
inline constexpr size_t kAttLowestVcn = 0x10;
inline constexpr size_t kAttHighestVcn = 0x18;
inline constexpr size_t kAttRunListOffset = 0x20;     // u16
inline constexpr size_t kAttCompressionUnit = 0x22;   // u16: log2 of clusters per unit
inline constexpr size_t kAttAllocatedSize = 0x28;
inline constexpr size_t kAttDataSize = 0x30;
inline constexpr size_t kAttInitializedSize = 0x38;
inline constexpr size_t kNonResidentHeaderSize = 0x40;
// The header as far as callers copy it.
inline constexpr size_t kAttHeaderCopySize = 64;

inline constexpr uint16_t kAttFlagCompressionMask = 0x00FF;
inline constexpr uint16_t kAttFlagCompressed = 0x0001;
inline constexpr uint16_t kAttFlagEncrypted = 0x4000;
inline constexpr uint16_t kAttFlagSparse = 0x8000;

// $STANDARD_INFORMATION value.
inline constexpr size_t kSiCreationTime = 0x00;
inline constexpr size_t kSiModificationTime = 0x08;
inline constexpr size_t kSiMftChangeTime = 0x10;
inline constexpr size_t kSiAccessTime = 0x18;
inline constexpr size_t kSiDosAttributes = 0x20;

// $FILE_NAME value.
inline constexpr size_t kFnParentReference = 0x00;
inline constexpr size_t kFnDataSize = 0x30;
inline constexpr size_t kFnFlags = 0x38;
inline constexpr size_t kFnNameLength = 0x40;  // u8, UTF-16 units
inline constexpr size_t kFnNamespace = 0x41;
inline constexpr size_t kFnName = 0x42;
inline constexpr uint8_t kNamespacePosix = 0;
inline constexpr uint8_t kNamespaceWin32 = 1;
inline constexpr uint8_t kNamespaceDos = 2;
inline constexpr uint8_t kNamespaceWin32AndDos = 3;

// $ATTRIBUTE_LIST entry.
inline constexpr size_t kAlType = 0x00;
inline constexpr size_t kAlLength = 0x04;      // u16
inline constexpr size_t kAlNameLength = 0x06;  // u8
inline constexpr size_t kAlNameOffset = 0x07;  // u8
inline constexpr size_t kAlLowestVcn = 0x08;
inline constexpr size_t kAlReference = 0x10;
inline constexpr size_t kAlMinimumSize = 0x1A;
// Windows keeps an attribute list below 256 KiB; more is a damaged record.
inline constexpr uint64_t kMaxAttributeListSize = 256 * 1024;

// MFT references: 48-bit record number, 16-bit sequence number.
inline constexpr uint64_t RecordNumber(uint64_t reference) { return reference & 0x0000FFFFFFFFFFFFull; }

// Well-known records.
inline constexpr uint32_t kRootRecord = 5;

}  // namespace tovane::ntfs
