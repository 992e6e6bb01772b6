#pragma once
// The main window's state shared by the three commands (scan, recovery,
// wipe), independent of any window system. The front ends own one and give
// it their controls as ports.

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "app/main_window_ports.h"
#include "fat/fat_drive.h"
#include "ntfs/ntfs_drive.h"
#include "platform/volume.h"

namespace tovane {

// How the last scan ended, for the front ends (the command line's status).
enum class ScanOutcome { None, Completed, Stopped, Failed };

class CTovaneDlg {
 public:
  explicit CTovaneDlg(const MainWindowPorts& ports);
  ~CTovaneDlg();
  CTovaneDlg(const CTovaneDlg&) = delete;
  CTovaneDlg& operator=(const CTovaneDlg&) = delete;

  // Scan button: starts the scan worker, or asks the running one to stop.
  void OnScanButton();
  // The scan worker's body; runs on the worker thread.
  int ScanWorker();
  // Blocks until the running worker (if any) has ended.
  void WaitForWorker();
  bool WorkerActive() const { return m_workerActive; }
  ScanOutcome LastScanOutcome() const { return m_lastScanOutcome; }

  const MainWindowPorts& ports() const { return ports_; }

  CFATDrive m_fatDrive;
  CNTFSDrive m_ntfsDrive;
  VolumeHandle m_hVolume;         // after an NTFS scan; null after a FAT scan
  std::string m_volumePath;       // the scanned volume's device path
  std::string m_driveRoot;        // "C:\"
  bool m_isSystemDrive = false;
  bool m_isFat = false;
  std::thread m_scanThread;
  std::atomic<bool> m_stopRequested{true};

 private:
  void NormalNtfsScan(const std::string& filter);
  void FullScan(const std::string& filter);
  void FatHandOff(const DriveChoice& drive, const std::string& filter);
  void EndScan();
  void ListNtfsRow(int row, const struct FileDetail& detail, int64_t key1, int64_t key2, int64_t key3,
                   bool fullScan);

  MainWindowPorts ports_;
  std::string m_lastVolumePath;   // the path m_hVolume was opened on
  uint32_t m_recordCount = 0;     // records of the loaded MFT, kept for a reuse
  std::atomic<bool> m_workerActive{false};
  std::atomic<ScanOutcome> m_lastScanOutcome{ScanOutcome::None};
};

}  // namespace tovane
