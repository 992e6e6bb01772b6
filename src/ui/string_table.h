#pragma once
#include <string>
#include <vector>

namespace tovane {

// Ids of the texts that code refers to by name.
enum StringId : int {
  kStrAbout = 101,
  kStrSameDriveWarning = 102,
  kStrScan = 103,
  kStrRecovery = 104,
  kStrFilterLabel = 105,
  kStrDeletedFiles = 106,
  kStrColFile = 107,
  kStrColFolder = 108,
  kStrColType = 109,
  kStrColSize = 110,
  kStrColDate = 111,
  kStrColAttributes = 112,
  kStrDrives = 113,
  kStrStopping = 114,
  kStrCancel = 115,
  kStrChooseDestination = 116,
  kStrChooseDrive = 117,
  kStrChooseRecover = 118,
  kStrRootUnreadable = 119,
  kStrDirectoryUnreadable = 120,
  kStrVersionInfo = 121,
  kStrNotice = 122,
  kStrPleaseWait = 123,
  kStrLoadingMft = 124,
  kStrOverwrite = 125,
  kStrSiteUrl = 126,
  kStrUnknown = 127,
  kStrUpdateDone = 128,
  kStrConnectFailed = 129,
  kStrAlreadyNewest = 130,
  kStrRecoveryDone = 131,
  kStrWipe = 132,
  kStrChooseWipe = 133,
  kStrWipeConfirm = 134,
  kStrFreeClusterOffer = 135,
  kStrMftTooFragmented = 137,
  kStrMftNoMemory = 139,
  kStrDriveInUse = 140,
  kStrFullScanOffer = 141,
  kStrSystemDriveWipe = 142,
  kStrRunAsAdmin = 143,
  kStrFullScanClear = 144,
  kStrUnknownFs = 145,
  kStrBpbUnreadable = 146,
  kStrErasing = 148,
  kStrExfatBackupBootUsed = 170,
};

// The text of `id`, UTF-8; empty for an id the table does not hold.
std::string UiString(int id);
const char* UiStringOrNull(int id);
std::vector<int> UiStringIds();

}  // namespace tovane
