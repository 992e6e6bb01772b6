// Scanning and recovering never write to the scanned volume. Every fixture
// volume, those made by mkfs.fat, mtools, mkntfs, libntfs-3g, mkfs.exfat
// and exfat-fuse and those Windows made, is scanned with the slower scan
// taken and every row is recovered; the image is the same before and after,
// and the volume the engines read through was open for reading only
// whenever the scan or the recovery asked about it.
//
// tests/commands/recovery_command_test.cpp recovers every file of the small
// images after a normal scan; this adds the slower scans, the large and the
// Windows-made images, and the volume's mode.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>

#include "ui/event_messages.h"
#include "command_rig.h"
#include "ntfs/ntfs_drive.h"
#include "platform/data_sink.h"
#include "platform/result_codes.h"
#include "platform/sha256.h"

namespace tovane::test {
namespace {

// What a file holds, cheaply for the sparse multi-gigabyte images: the
// SHA-256 of its data extents with their places, its size and its
// modification time. A write into a hole makes a new extent.
std::string Fingerprint(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return {};
  struct stat st {};
  fstat(fd, &st);
  Sha256 hash;
  std::vector<uint8_t> buffer(1 << 20);
  for (off_t at = 0; at < st.st_size;) {  // extent by extent, to the end
    const off_t data = lseek(fd, at, SEEK_DATA);
    if (data < 0) break;  // only a hole is left
    off_t hole = lseek(fd, data, SEEK_HOLE);
    if (hole < 0) hole = st.st_size;
    const int64_t place[2] = {data, hole};
    hash.Update(place, sizeof place);
    for (off_t p = data; p < hole;) {
      const ssize_t n = pread(fd, buffer.data(), static_cast<size_t>(std::min<off_t>(hole - p, buffer.size())), p);
      if (n <= 0) break;
      hash.Update(buffer.data(), static_cast<size_t>(n));
      p += n;
    }
    at = hole;
  }
  close(fd);
  return hash.FinishHex() + " " + std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
         std::to_string(st.st_mtim.tv_nsec);
}

// Calls `onOffer` when a slower scan is offered: the scan is under way then.
class WatchingMessages : public ScriptedMessages {
 public:
  std::function<void()> onOffer;
  Answer Show(const Message& message) override {
    if (message.caption == "Tovane" && onOffer) onOffer();
    return ScriptedMessages::Show(message);
  }
};

struct Image {
  const char* name;
  bool scans;         // a volume the command recognises (not a whole disk)
  bool lists = true;  // it holds deleted entries the scans list
};
void PrintTo(const Image& image, std::ostream* os) { *os << image.name; }

class NothingWritten : public ::testing::TestWithParam<Image> {};

TEST_P(NothingWritten, ScanDeepScanAndRecoveryOfEveryRowLeaveTheImageAlone) {
  const std::string path = FixturePath(GetParam().name);
  if (!std::filesystem::exists(U8Path(path))) GTEST_SKIP() << GetParam().name << " not built";
  const std::string before = Fingerprint(path);
  ASSERT_FALSE(before.empty());

  auto watching = std::make_unique<WatchingMessages>();
  WatchingMessages& messages = *watching;
  CommandRig rig(path, std::move(watching));
  CTovaneDlg& dialog = *rig.dialog;
  auto scanned = [&dialog]() -> VolumeHandle { return dialog.GetSession().ReadVolume(); };
  std::atomic<int> looked{0};
  std::atomic<int> writable{0};
  auto look = [&] {
    const VolumeHandle volume = scanned();
    ++looked;
    if (volume == nullptr || volume->Writable()) ++writable;
  };
  // Every offer (the slower scan, a full buffer) is taken; every question of
  // the recovery (replace a file a folder brought) is answered OK.
  messages.SetDefault(Answer::Ok);
  messages.onOffer = look;
  rig.Scan();
  if (!GetParam().scans) {
    EXPECT_EQ(rig.list.RowCount(), 0);
    EXPECT_EQ(dialog.LastScanOutcome(), ScanOutcome::Failed);
  } else {
    EXPECT_EQ(dialog.LastScanOutcome(), ScanOutcome::Completed);
    EXPECT_GT(looked, 0) << "the slower scan was offered";
    if (!GetParam().lists) {
      EXPECT_EQ(rig.list.RowCount(), 0);
    } else {
      ASSERT_GT(rig.list.RowCount(), 0);

      int recovered = 0;
      dialog.SetRecoveredCallback([&](const RecoveredFile&) {
        look();
        ++recovered;
      });
      TempDir out;
      rig.list.SelectAll();
      rig.folders.Queue(PathText(out.path()));
      rig.Recover();
      EXPECT_GT(recovered, 0);
    }
  }
  EXPECT_EQ(writable, 0) << "the scanned volume was open for writing";
  EXPECT_EQ(Fingerprint(path), before) << "the image changed";
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, NothingWritten,
    ::testing::Values(Image{"fat12.img", true}, Image{"fat16.img", true}, Image{"fat32.img", true},
                      Image{"fat16-4k.img", true}, Image{"fat32-bigclus.img", true}, Image{"fat32-bigfat.img", true},
                      Image{"ntfs.img", true}, Image{"ntfs-512.img", true}, Image{"ntfs-4k-records.img", true},
                      Image{"ntfs-2m-clusters.img", true}, Image{"exfat-4k.img", true}, Image{"exfat-512.img", true},
                      Image{"exfat-128k.img", true}, Image{"exfat-4kn.img", true},
                      Image{"ntfs-many.img", true}, Image{"shared/8-jpeg-search.dd", true},
                      Image{"shared/9-fat-label.dd", true, false}, Image{"shared/ntfs.bin", true},
                      Image{"shared/ntfs-ramslack.raw", false}),
    [](const ::testing::TestParamInfo<Image>& param) {
      std::string name = param.param.name;
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

// The whole disk above holds its NTFS volume at sector 128, which the
// commands do not look for: the engine reads it there, every record is
// asked for and every listed one copied, through a read-only volume.
TEST(NothingWrittenTest, VolumeInsideAWholeDiskImage) {
  const std::string path = SharedImage("ntfs-ramslack.raw");
  if (path.empty()) GTEST_SKIP() << "ntfs-ramslack.raw not unpacked";
  const std::string before = Fingerprint(path);
  VolumeHandle disk;
  ASSERT_EQ(OpenVolume(path, VolumeAccess::ReadOnly, &disk), kOk);
  ASSERT_FALSE(disk->Writable());
  CNTFSDrive drive;
  ScriptedMessages messages;
  EventMessages events(&messages);
  drive.SetEventSink(&events);
  drive.SetVolumeHandle(MakeOffsetVolume(disk, 65536));
  drive.SetVolumeOrigin(0, 512, false);
  uint32_t count = 0;
  ASSERT_EQ(drive.Initialize(&count), kOk);
  FileDetail detail;
  int copied = 0;
  for (uint32_t i = 16; i < count; ++i) {
    if (drive.GetRecordDetail(i, &detail, true) != kOk || detail.IsFolder()) continue;
    MemorySink sink;
    if (drive.CopyRecordData(i, sink, detail.size, nullptr) == kOk) ++copied;
  }
  EXPECT_GT(copied, 0);
  EXPECT_FALSE(drive.GetVolumeHandle()->Writable());
  EXPECT_EQ(Fingerprint(path), before);
}

}  // namespace
}  // namespace tovane::test
