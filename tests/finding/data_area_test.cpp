// The data area each engine gives the finders that read around it: where
// its clusters lie and which are free now, held against The Sleuth Kit's
// list of unallocated units (blkls -l) on volumes the real tools made.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "../unit/test_support.h"
#include "finding/registry.h"

namespace tovane {
namespace {

using test::FixturePath;
using test::Quote;
using test::RunCommand;

// Byte offsets of the clusters The Sleuth Kit finds wholly unallocated,
// among the clusters of `area`.
std::set<uint64_t> SleuthKitFreeClusters(const std::string& image, const DataArea& area) {
  uint64_t unitBytes = 0;
  std::istringstream stat(RunCommand("fsstat " + Quote(image)));
  std::string line;
  uint64_t sectorBytes = 0;
  while (std::getline(stat, line))
    if (line.rfind("Sector Size: ", 0) == 0) sectorBytes = std::stoull(line.substr(13));
  std::istringstream listed(RunCommand("blkls -l " + Quote(image)));
  std::map<uint64_t, uint64_t> unitsFree;  // cluster offset -> its units found free
  while (std::getline(listed, line)) {
    if (line.rfind("blkls|", 0) == 0) unitBytes = line.ends_with("|Cluster") ? area.clusterBytes : sectorBytes;
    const size_t bar = line.find('|');
    if (bar == std::string::npos || line.substr(bar) != "|f" || unitBytes == 0) continue;
    const uint64_t at = std::stoull(line.substr(0, bar)) * unitBytes;
    if (at < area.lowOffset) continue;
    const uint64_t cluster = (at - area.lowOffset) / area.clusterBytes;
    if (cluster > area.map->High() - area.map->Low()) continue;
    ++unitsFree[area.lowOffset + cluster * area.clusterBytes];
  }
  std::set<uint64_t> free;
  for (const auto& [offset, units] : unitsFree)
    if (units * unitBytes == area.clusterBytes) free.insert(offset);
  return free;
}

class DataAreaTest : public testing::TestWithParam<const char*> {};

TEST_P(DataAreaTest, FreeClustersAreTheSleuthKitsUnallocatedOnes) {
  const std::string image = FixturePath(GetParam());
  VolumeHandle volume;
  ASSERT_EQ(OpenVolume(image, VolumeAccess::ReadOnly, &volume), kOk);
  VolumeProbe probe;
  ASSERT_EQ(ProbeVolume(*volume, &probe), kOk);
  ASSERT_NE(probe.type, nullptr);
  std::unique_ptr<EngineWithFinders> engine;
  ASSERT_EQ(OpenEngineWithFinders(*probe.type, volume, nullptr, &engine), kOk);
  DataArea area;
  ASSERT_EQ(engine->GetDataArea(&area), kOk);
  ASSERT_NE(area.map, nullptr);
  ASSERT_GT(area.clusterBytes, 0u);
  std::set<uint64_t> ours;
  for (uint64_t c = area.map->Low(); c <= area.map->High(); ++c)
    if (area.map->IsFree(c)) ours.insert(area.lowOffset + (c - area.map->Low()) * area.clusterBytes);
  const std::set<uint64_t> theirs = SleuthKitFreeClusters(image, area);
  EXPECT_FALSE(ours.empty());
  EXPECT_EQ(ours, theirs);
  // The last cluster ends inside the volume.
  EXPECT_LE(area.lowOffset + (area.map->High() - area.map->Low() + 1) * area.clusterBytes, volume->Size());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DataAreaTest,
                         testing::Values("fat12.img", "fat16.img", "fat32.img", "fat32-bigclus.img", "exfat-4k.img",
                                         "exfat-4kn.img", "exfat-128k.img", "ntfs.img", "ntfs-512.img"),
                         [](const testing::TestParamInfo<const char*>& param) {
                           std::string name = param.param;
                           for (char& c : name)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
}  // namespace tovane
