/*
 * Turns MBR type bytes and GPT type GUIDs into names for display, and picks out the dynamic disk
 * and extended types. Names come from a linear search of a fixed table, with the raw code or GUID
 * text as the fallback. GPT types pass through GuidText first, because the table and the GPT check
 * for dynamic disks compare text, not bytes.
 */
#include "disk/partition_types.h"

#include <cstdio>

namespace tovane {
namespace {

struct MbrType {
  uint8_t type;
  const char* name;
};

// Only names: IsLdmType and IsExtendedType test their own byte values, so a row added here does
// not change how a type is handled.
constexpr MbrType kMbrTypes[] = {
    {0x01, "FAT12"},          {0x04, "FAT16 <32M"},     {0x05, "Extended"},         {0x06, "FAT16"},
    {0x07, "NTFS/exFAT"},     {0x0B, "FAT32"},          {0x0C, "FAT32 LBA"},        {0x0E, "FAT16 LBA"},
    {0x0F, "Extended LBA"},   {0x11, "Hidden FAT12"},   {0x14, "Hidden FAT16 <32M"}, {0x16, "Hidden FAT16"},
    {0x17, "Hidden NTFS/exFAT"}, {0x1B, "Hidden FAT32"}, {0x1C, "Hidden FAT32 LBA"}, {0x1E, "Hidden FAT16 LBA"},
    {0x27, "Windows recovery"}, {0x42, "Dynamic disk (LDM)"}, {0x82, "Linux swap"}, {0x83, "Linux"},
    {0x85, "Linux extended"}, {0x8E, "Linux LVM"},      {0xA5, "FreeBSD"},          {0xA6, "OpenBSD"},
    {0xA8, "Apple UFS"},      {0xAF, "Apple HFS/HFS+"}, {0xEE, "GPT protective"},   {0xEF, "EFI system"},
    {0xFD, "Linux RAID"},
};

struct GptType {
  const char* guid;
  const char* name;
};

// Matching is by exact text, so GUIDs must be upper case as GuidText writes them. IsLdmType reads
// rows 4 and 5, counted from 0, so new rows belong after those.
constexpr GptType kGptTypes[] = {
    {"C12A7328-F81F-11D2-BA4B-00A0C93EC93B", "EFI system"},
    {"21686148-6449-6E6F-744E-656564454649", "BIOS boot"},
    {"E3C9E316-0B5C-4DB8-817D-F92DF00215AE", "Microsoft reserved"},
    {"EBD0A0A2-B9E5-4433-87C0-68B6B72699C7", "Microsoft basic data"},
    {"5808C8AA-7E8F-42E0-85D2-E1E90434CFB3", "LDM metadata"},
    {"AF9B60A0-1431-4F62-BC68-3311714A69AD", "LDM data"},
    {"DE94BBA4-06D1-4D40-A16A-BFD50179D6AC", "Windows recovery"},
    {"E75CAF8F-F680-4CEE-AFA3-B001E56EFC2D", "Storage Spaces"},
    {"0FC63DAF-8483-4772-8E79-3D69D8477DE4", "Linux filesystem"},
    {"0657FD6D-A4AB-43C4-84E5-0933C84B4F4F", "Linux swap"},
    {"E6D6D379-F507-44C2-A23C-238F2A3DF928", "Linux LVM"},
    {"A19D880F-05FC-4D3B-A006-743F0F84911E", "Linux RAID"},
    {"933AC7E1-2EB4-4F13-B844-0E14E2AEF915", "Linux home"},
    {"48465300-0000-11AA-AA11-00306543ECAC", "Apple HFS+"},
    {"7C3457EF-0000-11AA-AA11-00306543ECAC", "Apple APFS"},
};

}  // namespace

std::string MbrTypeName(uint8_t type) {
  char code[8];
  std::snprintf(code, sizeof code, "0x%02x", type);
  for (const auto& known : kMbrTypes)
    if (known.type == type) return std::string(known.name) + " (" + code + ")";
  return code;
}

// The first three fields are printed with their bytes reversed, the last eight bytes as stored: A2
// A0 D0 EB becomes EBD0A0A2. The text is 36 characters and a terminator, which fits the 40-byte
// buffer.
std::string GuidText(std::span<const uint8_t, 16> g) {
  char text[40];
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", g[3], g[2],
                g[1], g[0], g[5], g[4], g[7], g[6], g[8], g[9], g[10], g[11], g[12], g[13], g[14], g[15]);
  return text;
}

// Case matters: a known GUID in lower case finds no row and comes back unchanged.
std::string GptTypeName(const std::string& guidText) {
  for (const auto& known : kGptTypes)
    if (guidText == known.guid) return known.name;
  return guidText;
}

bool IsLdmType(uint8_t mbrType) { return mbrType == 0x42; }

bool IsLdmType(const std::string& gptGuidText) {
  return gptGuidText == kGptTypes[4].guid || gptGuidText == kGptTypes[5].guid;
}

// ReadMbrPartitions walks these entries as containers instead of listing them, and WalkExtended
// takes them as links, so a type added here changes both.
bool IsExtendedType(uint8_t mbrType) { return mbrType == 0x05 || mbrType == 0x0F || mbrType == 0x85; }

}  // namespace tovane
