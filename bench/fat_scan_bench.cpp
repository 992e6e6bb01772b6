// Times the FAT scan on an image: LoadFAT, the directory scan, and the
// free-cluster scan (with the run reads it uses and, for comparison, one
// read per free cluster). Prints figures; judges nothing.
//
// usage: fat_scan_bench IMAGE [--single]

#include <chrono>
#include <cstdio>
#include <string>

#include "ui/event_messages.h"
#include "fat/fat_drive.h"
#include "fat/fat_file_system.h"
#include "found/found_store.h"
#include "ui/memory_ports.h"

using namespace tovane;

namespace {

// steady_clock never steps back, so a change of the system time during a scan cannot distort the
// result.
double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The entries a scan finds, as the session takes them into its store.
struct Entries : FatEntrySink {
  FoundStore store;
  // Converts and stores each entry, so the scan times include the cost of filling the store, not
  // just of finding the entries.
  void OnEntry(const FatEntry& entry) override { store.Append(FatFoundEntry(entry)); }
  int Count() const { return static_cast<int>(store.Size()); }
};

// Member order matters: events takes the address of messages, and drive is given pointers to
// progress and events. Members are destroyed in reverse order, so drive goes before the objects it
// was pointed at.
struct Rig {
  MemoryProgress progress;
  ScriptedMessages messages;
  EventMessages events{&messages};
  CFATDrive drive;
  Entries sink;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s IMAGE [--single]\n", argv[0]);
    return 2;
  }
  const std::string image = argv[1];
  // Recognised only as the second argument; any other text there is ignored and the extra pass is
  // left out.
  const bool single = argc > 2 && std::string(argv[2]) == "--single";
  VolumeHandle volume;
  if (const Result rc = OpenVolume(image, VolumeAccess::ReadOnly, &volume); rc != kOk) {
    std::fprintf(stderr, "cannot open %s: %s\n", image.c_str(), ResultText(rc).c_str());
    return 1;
  }

  Rig rig;
  rig.drive.SetDrive(volume, 24, true, &rig.progress);
  rig.drive.SetEventSink(&rig.events);
  // Set before LoadFAT, so the default answer is in place before the drive does any work.
  rig.messages.SetDefault(Answer::Cancel);

  auto start = std::chrono::steady_clock::now();
  if (const Result rc = rig.drive.LoadFAT(); rc != kOk) {
    std::fprintf(stderr, "LoadFAT: %d %s\n", rc, ResultText(rc).c_str());
    return 1;
  }
  const double load = Seconds(start);

  start = std::chrono::steady_clock::now();
  // The folder table belongs to the same store that the sink appends to, so rows and their folders
  // end up together.
  rig.drive.ScanDirectories(rig.sink, rig.sink.store.Folders());
  const double directory = Seconds(start);
  // Taken now because the store is cleared before the next scan, which would lose this count.
  const int directoryRows = rig.sink.Count();

  uint64_t freeClusters = 0;
  // LastCluster is itself a valid number, hence <=. With a last cluster of 1001 the loop covers 2
  // to 1001, which is 1000 clusters, the LastCluster() - 1 printed below.
  for (uint32_t c = 2; c <= rig.drive.LastCluster(); ++c) freeClusters += rig.drive.Fat().IsFree(c) ? 1 : 0;
  const double freeMiB = static_cast<double>(freeClusters) * rig.drive.BytesPerCluster() / (1 << 20);

  // Cleared before the clock starts, so emptying the store is not timed and the next count holds
  // only rows of the free-cluster scan.
  rig.sink.store.Clear();
  start = std::chrono::steady_clock::now();
  rig.drive.ScanFreeClusters(rig.sink);
  const double freeScan = Seconds(start);
  const int freeRows = rig.sink.Count();

  std::printf("volume             %s, %u clusters of %u bytes, FAT %u sectors\n",
              rig.drive.IsFat12() ? "FAT12" : rig.drive.IsFat16() ? "FAT16" : "FAT32", rig.drive.LastCluster() - 1,
              rig.drive.BytesPerCluster(), rig.drive.FatSectors());
  std::printf("LoadFAT            %8.3f s\n", load);
  std::printf("directory scan     %8.3f s  %d rows\n", directory, directoryRows);
  std::printf("free-cluster scan  %8.3f s  %d rows  %.0f MiB free  %.0f MiB/s\n", freeScan, freeRows, freeMiB,
              freeMiB / freeScan);

  if (single) {
    // The same clusters read one per request.
    rig.sink.store.Clear();
    start = std::chrono::steady_clock::now();
    for (uint32_t c = 2; c <= rig.drive.LastCluster(); ++c)
      if (rig.drive.Fat().IsFree(c) && !rig.drive.ScanFreeCluster(c, rig.sink)) break;
    const double perCluster = Seconds(start);
    std::printf("  one read/cluster %8.3f s  %d rows  %.0f MiB/s\n", perCluster, rig.sink.Count(),
                freeMiB / perCluster);
  }
  return 0;
}
