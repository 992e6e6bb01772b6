#pragma once
// The main window's state shared by the three commands (scan, recovery,
// wipe), independent of any window system. The front ends own one and give
// it their controls as ports.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "app/main_window_ports.h"
#include "fat/fat_drive.h"
#include "ntfs/ntfs_drive.h"
#include "platform/volume.h"

namespace tovane {

// How the last scan ended, for the front ends (the command line's status).
enum class ScanOutcome { None, Completed, Stopped, Failed };

class DataSink;
class OutputFile;
struct FileDetail;

// One file that recovery wrote, for the command line's manifest.
struct RecoveredFile {
  int row = 0;              // list row, from 0
  std::string source;       // folder text + "\" + name, as listed
  std::string output;       // path written
  uint64_t size = 0;        // bytes written
};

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
  // Recovery button: starts the FAT or NTFS recovery worker.
  void OnRecoveryButton();
  // The recovery workers' bodies: 0 when the run reached its end message.
  int FatRecoveryWorker();
  int NtfsRecoveryWorker();
  // Wipe button: the FAT wipe worker, or the NTFS wipe on the calling
  // (user-interface) thread.
  void OnWipeButton();
  int FatWipeWorker();
  void NtfsWipe();
  // Blocks until the running workers (scan, recovery, wipe) have ended.
  void WaitForWorker();
  bool WorkerActive() const { return m_workerActive; }
  ScanOutcome LastScanOutcome() const { return m_lastScanOutcome; }
  // The result of the last recovery or wipe worker.
  int LastCommandResult() const { return m_lastCommandResult; }
  bool CommandActive() const { return m_commandActive; }

  // Called after each recovered file (on the worker thread).
  std::function<void(const RecoveredFile&)> onRecovered;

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
  void StartCommand(int (CTovaneDlg::*worker)());

  // Recovery (recover/).
  enum class RowEnd { Next, EndRun };
  bool ChooseDestination(std::string* destination);
  int RunRecovery(bool fat);
  RowEnd RecoverFatRow(size_t row, const std::string& destination);
  RowEnd RecoverNtfsRow(size_t row, const std::string& destination);
  void RecoverFatFolder(const std::string& destination, const std::string& source);
  void RecoverNtfsFolder(const std::string& destination, const std::string& source, bool compressed);
  // Copies one NTFS record's data and streams into `path`, finishes it.
  // `selected`: a selected row (asks before replacing, reports " failed!!").
  RowEnd WriteNtfsFile(size_t row, uint32_t index, const FileDetail& detail, std::string path, bool selected);
  RowEnd WriteFatFile(size_t row, const std::string& path, bool selected);
  void SetFatTimeStamp(const std::string& path, const std::string& dateText);
  void EnableCommandButtons(bool enabled);

  // Wipe (wipe/).
  bool OpenForWriting(VolumeHandle* writable);
  // Locks the volume opened for writing (a handle gone stale is opened
  // again once, replacing *volume); shows the refusal.
  bool LockForWipe(VolumeHandle* volume);
  bool TakeWipeSelection();
  int NtfsWipeRun();
  void UnlockAfterWipe(const VolumeHandle& volume);
  const std::vector<size_t>& ChildRows(const std::string& folderText);
  void NotifyRecovered(size_t row, const std::string& output, uint64_t size);
  const std::string& RunCell(size_t row, int column) const { return m_runRows[row].cells[column]; }
  void ListNtfsRow(int row, const struct FileDetail& detail, int64_t key1, int64_t key2, int64_t key3,
                   bool fullScan);

  MainWindowPorts ports_;
  DriveChoice m_volumeChoice;     // what the last scan opened: path and window
  uint32_t m_recordCount = 0;     // records of the loaded MFT, kept for a reuse
  std::atomic<bool> m_workerActive{false};
  std::thread m_commandThread;
  std::atomic<bool> m_commandActive{false};
  std::atomic<int> m_lastCommandResult{0};
  // The list as a recovery or wipe run found it: the user may sort the list
  // while the run works, so the run never reads it by position again.
  std::vector<ListedRow> m_runRows;
  // Rows of m_runRows by folder text, built at the first folder of a run.
  std::map<std::string, std::vector<size_t>> m_rowsByFolder;
  bool m_rowsIndexed = false;
  std::atomic<ScanOutcome> m_lastScanOutcome{ScanOutcome::None};
};

}  // namespace tovane
