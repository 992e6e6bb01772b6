#pragma once
#include <initializer_list>
#include <string>
#include <string_view>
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
  // Texts that were written outside the table before English joined it.
  kStrResultNoMft = 149,
  kStrResultNotThisFs = 150,
  kStrResultIndexPastMft = 151,
  kStrResultRecordUnusable = 152,
  kStrResultMftReused = 153,
  kStrResultTooFragmented = 154,
  kStrResultOverflow = 155,
  kStrResultValueOutside = 156,
  kStrResultCannotGrow = 157,
  kStrResultNameTooLong = 158,
  kStrResultNotMft = 159,
  kStrResultDataError = 160,
  kStrEncryptedKeptRaw = 161,  // appended: "NAME" + text + "RAW NAME"
  kStrStreamsNotWritten = 162,  // appended: "NAME" + text + "STREAMS"
  kStrUpdateQuestion = 163,
  kStrRenameFile = 164,
  kStrBonus = 165,
  kStrUpdateCheck = 166,
  kStrResultUnknownFs = 167,
  kStrResultFatUnreadable = 168,
  kStrResultFatNotWritten = 169,
  // Texts of the exFAT engine, and our own result texts after them.
  kStrExfatBackupBootUsed = 170,
  kStrResultVolumeChanged = 171,
  kStrResultVolumeDamaged = 172,
  // exFAT rows, recovery and wipe.
  kStrNoteEntryDamaged = 173,     // the type column of a set whose checksum failed: "%s" is the type
  kStrNoteDataGuessed = 174,      // the type column of a file read by the next-free-clusters rule
  kStrExfatDataGuessed = 175,     // after a recovery: the count and the names of such files
  kStrExfatWipeNotThere = 176,    // a listed set that now belongs to a live file: nothing written
  // The command line's own texts.
  kStrCliUsage = 300,
  kStrCliUsageOptions = 301,
  kStrCliUsageScan = 302,
  kStrCliUsageRecover = 303,
  kStrCliUsageWipe = 304,
  kStrCliNoCommand = 305,
  kStrCliUnknownCommand = 306,
  kStrCliNeedsValue = 307,
  kStrCliDriveLetter = 308,
  kStrCliUnknownOption = 309,
  kStrCliTwoSources = 310,
  kStrCliNoSource = 311,
  kStrCliUnknownFormat = 312,
  kStrCliRecoverNeedsTo = 313,
  kStrCliRecoverNeedsRows = 314,
  kStrCliWipeNeedsRows = 315,
  kStrCliBadRowItem = 316,
  kStrCliRowRangeTooLarge = 317,
  kStrCliBadLanguage = 318,
  kStrCliCannotCreate = 319,
  kStrCliCannotWrite = 320,
  kStrCliRecoveredInto = 321,
  kStrCliNoSuchRow = 322,
  kStrCliProgressScan = 323,
  kStrCliProgressCopy = 324,
  kStrCliError = 325,
  kStrCliWarning = 326,
  kStrCliAnswerDeep = 327,
  kStrCliAnswerNoDeep = 328,
  kStrCliAnswerYes = 329,
  kStrCliAnswerNoTerminal = 330,
  kStrCliAskOkCancel = 331,
  kStrCliUsageVolumes = 332,
  kStrCliPartitionAndOffset = 333,
  kStrCliPartitionNumber = 334,
  kStrCliOffsetBytes = 335,
  // The command line's texts about disks, partitions and volumes.
  kStrVolColStart = 336,
  kStrVolColSize = 337,
  kStrVolColType = 338,
  kStrVolColFileSystem = 339,
  kStrVolColLabel = 340,
  kStrVolBytes = 341,
  kStrVolFsEmpty = 342,    // the file-system column of a volume of zeros
  kStrVolFsUnknown = 343,  // ... and of one we do not recognise
  kStrGptNoSignature = 344,  // 344-352: why a GPT header was not taken
  kStrGptBadHeaderSize = 345,
  kStrGptBadHeaderCrc = 346,
  kStrGptWrongPlace = 347,
  kStrGptEntriesOutOfRange = 348,
  kStrGptEntriesUnreadable = 349,
  kStrGptBadEntriesCrc = 350,
  kStrGptUnreadable = 351,
  kStrGptSound = 352,
  kStrNoteGptBackupUsed = 353,
  kStrNoteGptUnreadable = 354,
  kStrNoteGptWithoutProtectiveMbr = 355,
  kStrNoteExtendedLoop = 356,
  kStrNoteExtendedTooLong = 357,
  kStrNoteExtendedBroken = 358,
  kStrNoteStartsPastEnd = 359,
  kStrNoteReachesPastEnd = 360,
  kStrNoteBadEntry = 361,
  kStrNoteOverlap = 362,
  kStrNotePartitionUnreadable = 363,
  kStrNoteFileSystemLarger = 364,
  kStrVolDescribed = 365,
  kStrVolChosen = 366,
  kStrVolSeveral = 367,
  kStrVolNoneReadable = 368,
  kStrVolNoPartitionTable = 369,
  kStrVolNoSuchPartition = 370,
  kStrVolPartitionPastEnd = 371,
  kStrVolUnreadablePartition = 372,
  kStrVolOffsetPastEnd = 373,
  kStrVolCannotRead = 374,
  kStrCliNote = 375,
  // The NTFS scan of volumes of any size.
  kStrResultMftUnreadable = 376,
  kStrResultScanOutOfMemory = 377,
  kStrMftRecordsUnreadable = 378,  // %s: how many
  // The state of a row's data, and what recovery says of it.
  kStrColState = 380,
  kStrStateIntact = 381,
  kStrStatePartial = 382,      // %s: the share overwritten, "30%"
  kStrStateOverwritten = 383,
  kStrStateUnknown = 384,      // the volume's allocation could not be read
  kStrNoteSkippedUsed = 385,   // %s: a state; the deleted-data sequence stepped over clusters in use
  kStrNoteRanOffEnd = 386,     // %s: a state; the sequence reached the volume's end before the size
  kStrRecoveredPartial = 387,  // after a recovery: %s files, %s their names
  kStrRecoveredOverwritten = 388,
  kStrRecoveredZeros = 389,
  kStrRecoveredMore = 390,     // after a list of names: %s more
  // tovane show: everything known about one row.
  kStrCliUsageShow = 391,
  kStrCliShowNeedsRows = 392,
  kStrShowRow = 393,           // %s: the row number, %s: its path
  kStrShowRecord = 394,
  kStrShowFoundAt = 395,       // %s cluster, %s the record's place in it
  kStrShowFirstCluster = 396,
  kStrShowCreated = 397,
  kStrShowChanged = 398,
  kStrShowAccessed = 399,
  kStrShowStream = 400,        // %s name, %s bytes
  kStrShowSequence = 401,      // %s bytes: FAT's and exFAT's data by the deleted-data rule
  kStrShowResident = 402,
  kStrShowRange = 403,         // %s first, %s last, %s clusters
  kStrShowFree = 404,
  kStrShowInUse = 405,         // %s clusters
  kStrShowOwner = 406,         // %s clusters, %s path
  kStrShowOwnerUnknown = 407,  // %s clusters
  kStrShowNoRuns = 408,
  // Sessions: the folder of a former volume's entries, what a source is
  // when no engine reads it, and the command line's own words.
  kStrFormerFolder = 409,
  kStrFileSystemNotRead = 411,   // %s: "ext4"
  kStrFileSystemConflict = 412,  // %s: "FAT16, BitLocker"
  kStrCliCannotOpen = 413,       // %s path, %s why
  kStrCliNotAVolume = 414,       // %s why
  kStrCliEmptyFile = 415,
  kStrCliFullScanOffer = 416,
  kStrCliFreeClusterOffer = 417,
  kStrCliNothingToRecover = 418,
  kStrCliCannotRead = 419,       // %s path, %s why
  kStrCliUnknownFileSystem = 420,
  kStrSavedScanUnreadable = 421,  // %s path, %s why
  kStrSavedScanDamaged = 422,     // %s path
  kStrSavedScanMismatch = 423,
  kStrCliOnlyZeros = 424,
  kStrCliNotFileOrDevice = 425,
  kStrCliScanTakesRowsAsSaved = 426,
  kStrColDeleted = 530,  // the list's column of deletion times
  kStrShowInRecycleBin = 531,
  // tovane traces: the change journal's records of files.
  kStrCliUsageTraces = 532,  // %s the common options
  kStrCliNoTraces = 533,
  kStrTraceTime = 534,
  kStrTraceEvent = 535,
  kStrTraceRecord = 536,
  kStrTraceFoundIn = 537,
  kStrTraceRow = 538,
  kStrTraceCreated = 539,
  kStrTraceRenamed = 540,
  kStrTraceDeleted = 541,
  kStrNoteExtendedUnusual = 427,  // %s the boot record's LBA
  // The window's system menu: the list kept in a file and taken up again.
  kStrSaveList = 430,
  kStrOpenList = 431,
  kStrListFiles = 432,  // the file dialogs' filter name
  // The content search: files known by their own bytes.
  kStrContentFolder = 480,        // the folder files found by content lie below
  kStrNoteDataBroken = 481,       // %s: a type; the file's structure breaks part-way
  kStrContentOffer = 482,         // %s bytes to read, %s the time it takes
  kStrContentOfferNoFs = 483,     // the same where no file system can be read
  kStrCliContentOffer = 484,
  kStrCliContentWhole = 485,
  kStrCliProgressContent = 486,
  kStrBytesProgress = 487,        // %s done, %s of, %s a second, %s left
  kStrAboutSeconds = 488,
  kStrAboutMinutes = 489,
  kStrAboutHours = 490,           // %s hours, %s minutes
  kStrShowContent = 491,
  kStrShowPixels = 492,
  kStrShowCamera = 493,
  kStrShowDuration = 494,
  kStrShowContentAt = 495,
  kStrShowContentRange = 496,     // %s offset, %s bytes
  kStrCliBadMinSize = 497,
  kStrCliBadMinPixels = 498,
  kStrContentDialogTitle = 499,
  kStrContentMinPixels = 500,
  kStrContentMinKilobytes = 501,
  kStrCliOnlyContent = 502,
  kStrShowContentBytes = 503,     // %s bytes: the clusters of a byte range found by content
};

// Japanese is the program's first language: the texts answer in it until a
// front end chooses at start (src/ui/ui_language.h).
enum class UiLanguage { Japanese, English };
void SetUiLanguage(UiLanguage language);
UiLanguage CurrentUiLanguage();

// The text of `id` in the current language, UTF-8; empty for an id the
// table does not hold.
std::string UiString(int id);
std::string UiStringIn(UiLanguage language, int id);
const char* UiStringOrNull(int id);
const char* UiStringOrNullIn(UiLanguage language, int id);
// The ids a table holds, in its order.
std::vector<int> UiStringIds(UiLanguage language = UiLanguage::Japanese);

// The text of `id` with each "%s" replaced by the next of `args`; "%%" is a
// percent sign. The arguments are never read as a format, so names from a
// volume or the command line are safe in them.
std::string UiFormat(int id, std::initializer_list<std::string_view> args);
// The placeholders of a text in order ("%s", "%d", ...; "%%" is none), for
// the check that both tables ask for the same arguments.
std::vector<std::string> UiPlaceholders(std::string_view text);

}  // namespace tovane
