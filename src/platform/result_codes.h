#pragma once
// Result codes shared by the engines and commands. They live in one space:
// the Windows system error numbers, which the engines' own codes were chosen
// among. On POSIX the platform layer maps errno values into this space, so a
// code means the same thing on every build.

namespace tovane {

enum Result : int {
  kOk = 0,
  kErrFileNotFound = 2,
  kErrPathNotFound = 3,
  kErrAccessDenied = 5,
  kErrInvalidHandle = 6,
  kResultNoMft = 12,            // no MFT loaded
  kErrOutOfMemory = 14,
  kResultNotThisFs = 15,        // the boot sector is not of this file system
  kResultIndexPastMft = 18,     // record index past the loaded MFT
  kErrWriteProtect = 19,
  kErrNotReady = 21,            // also: the volume handle went stale (wipe reopens it)
  kErrCrc = 23,                 // a data error
  // Data a record names could not be had in full (an extension record is
  // gone, a run list is broken): what could be read has been written. A
  // data error to the user, as a read that failed its check would be.
  kResultDataIncomplete = 23,
  kErrWriteFault = 29,
  kErrReadFault = 30,
  kErrGenFailure = 31,
  kErrSharingViolation = 32,
  kErrLockViolation = 33,
  kErrHandleEof = 38,           // a read ended before the bytes asked for
  kResultRecordUnusable = 40,   // record in use, or not a usable record
  kResultMftReused = 41,        // the MFT of the same volume is still loaded
  kResultTooFragmented = 42,    // the MFT has too many runs
  kResultOverflow = 43,         // the MFT's extents run past the MFT
  kResultValueOutside = 44,     // an attribute value lies outside its record
  kResultCannotGrow = 45,       // the found-cluster buffer cannot grow
  kResultNameTooLong = 46,
  kErrNotSupported = 50,
  kErrFileExists = 80,
  kErrInvalidParameter = 87,
  kErrDiskFull = 112,
  kErrInvalidName = 123,
  kErrNegativeSeek = 131,
  kErrDirNotEmpty = 145,
  kErrBusy = 170,
  kErrAlreadyExists = 183,
  kErrFilenameTooLong = 206,
  kErrDirectory = 267,
  kResultNotMft = 1200,         // record 0 is not named $MFT

  // Codes of our own beyond the borrowed ones: bit 29 marks a code that an
  // application defines, which no system error has.
  kResultUnknownFs = 0x20000001,      // the boot sector describes no volume of a known file system
  kResultFatUnreadable = 0x20000002,  // the FAT could not be read
  kResultFatNotWritten = 0x20000003,  // the FAT could not be written back
  kResultVolumeChanged = 0x20000004,  // the volume is no longer laid out as the scan found it
  kResultVolumeDamaged = 0x20000005,  // the file system's own structures (exFAT boot region, allocation bitmap) are unusable
  kResultMftUnreadable = 0x20000006,  // no record of the MFT could be read
  kResultScanOutOfMemory = 0x20000007,  // what the scan keeps of the volume does not fit in memory
};

}  // namespace tovane
