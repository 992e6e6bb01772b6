// Times the exFAT engine on an image: Load, the directory scan, and the
// free-cluster scan. Prints figures; judges nothing.
//
// usage: exfat_scan_bench IMAGE

#include <chrono>
#include <cstdio>
#include <string>

#include "exfat/exfat_volume.h"
#include "ui/message_port.h"

using namespace tovane;

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Keeps only a tally and drops the entry itself, so the timed scans carry no storing cost. Each
// scan gets its own instance, which keeps the two row counts apart.
class Counter : public ExfatEntrySink {
 public:
  void OnEntry(const ExfatEntry&) override { ++rows; }
  int rows = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s IMAGE\n", argv[0]);
    return 2;
  }
  VolumeHandle volume;
  if (const Result rc = OpenVolume(argv[1], VolumeAccess::ReadOnly, &volume); rc != kOk) {
    std::fprintf(stderr, "cannot open %s: %s\n", argv[1], ResultText(rc).c_str());
    return 1;
  }
  ExfatVolume exfat;
  exfat.SetVolume(volume);

  auto start = std::chrono::steady_clock::now();
  // A failed load ends the run with exit code 1, so the scans and the cluster figures below work
  // only on a loaded volume.
  if (const Result rc = exfat.Load(); rc != kOk) {
    std::fprintf(stderr, "Load: %d %s\n", rc, ResultText(rc).c_str());
    return 1;
  }
  const double load = Seconds(start);

  Counter directory;
  start = std::chrono::steady_clock::now();
  // Built after the clock starts, so its construction counts towards the directory time.
  FolderTable folders;
  exfat.ScanDirectories(directory, folders, nullptr);
  const double directoryTime = Seconds(start);

  uint64_t freeClusters = 0;
  // Cluster numbers start at 2, so 1000 clusters are numbers 2 to 1001. The bound is summed in 64
  // bits because a 32-bit count near its maximum would wrap when 2 is added. This pass runs before
  // the clock restarts and stays out of the scan time.
  for (uint64_t c = 2; c < uint64_t{exfat.ClusterCount()} + 2; ++c) freeClusters += exfat.IsFree(c) ? 1 : 0;
  const double freeMiB = static_cast<double>(freeClusters) * exfat.BytesPerCluster() / (1 << 20);
  Counter orphans;
  start = std::chrono::steady_clock::now();
  exfat.ScanFreeClusters(orphans, nullptr);
  const double freeTime = Seconds(start);

  std::printf("volume             exFAT, %u clusters of %u bytes\n", exfat.ClusterCount(), exfat.BytesPerCluster());
  std::printf("Load               %8.3f s\n", load);
  std::printf("directory scan     %8.3f s  %d rows\n", directoryTime, directory.rows);
  std::printf("free-cluster scan  %8.3f s  %d rows  %.0f MiB free  %.0f MiB/s\n", freeTime, orphans.rows, freeMiB,
              freeMiB / freeTime);
  return 0;
}
