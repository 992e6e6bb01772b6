#include "content/content_search.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "platform/read_ahead.h"

namespace tovane {
namespace {

constexpr size_t kPieceBytes = size_t{4} << 20;
// A file found that reaches this far past the pieces read ahead has the
// reading start again after it, rather than read what it holds twice.
constexpr uint64_t kRestartGap = uint64_t{16} << 20;

// The first bytes any detector's head test can pass: the rest of the
// volume's sectors cost one look-up.
constexpr std::array<bool, 256> FirstBytes() {
  std::array<bool, 256> t{};
  constexpr int kFirst[] = {0xFF, 0x89, 'G', 'B', 'R', 'I', 'M', 0x00, 'f', 'O', '%',
                            'P',  0xD0, '{', '<', ' ', '\t', '\r', '\n', 0xEF, 'S', '7'};
  for (const int c : kFirst) t[static_cast<size_t>(c)] = true;
  return t;
}
constexpr auto kFirstBytes = FirstBytes();

// The volume's bytes, taken from the piece in hand where they lie in it.
class PieceSource : public ByteSource {
 public:
  PieceSource(Volume& volume, const ReadPiece& piece) : volume_(volume), piece_(piece) {}
  uint64_t Size() const override { return volume_.Size(); }
  Result ReadAt(uint64_t offset, uint8_t* out, size_t length) override {
    if (offset >= piece_.volumeOffset && offset - piece_.volumeOffset <= piece_.bytes.size() &&
        piece_.bytes.size() - (offset - piece_.volumeOffset) >= length) {
      std::memcpy(out, piece_.bytes.data() + (offset - piece_.volumeOffset), length);
      return kOk;
    }
    return volume_.ReadAt(offset, out, length);
  }

 private:
  Volume& volume_;
  const ReadPiece& piece_;
};

uint64_t AlignUp(uint64_t value, uint64_t step) { return value % step == 0 ? value : value + (step - value % step); }

}  // namespace

ContentSearch::ContentSearch(Volume& volume, const DataArea& area, uint32_t step)
    : volume_(volume), area_(area), step_(std::max<uint32_t>(step, 1)) {}

uint64_t ContentSearch::FreeBytes() {
  if (!counted_) {
    freeBytes_ = FreeBetween(area_.map->Low(), area_.map->High() + 1) * area_.clusterBytes;
    counted_ = true;
  }
  return freeBytes_;
}

uint64_t ContentSearch::FreeBetween(uint64_t from, uint64_t to) const {
  uint64_t free = 0;
  for (uint64_t c = from; c < to; ++c)
    if (area_.map->IsFree(c)) ++free;
  return free;
}

Result ContentSearch::Run(const std::function<void(uint64_t, Detection&)>& found,
                          const std::function<void(uint64_t, uint64_t)>& progress,
                          const std::function<void(Result)>& failed, const std::atomic<bool>* stop) {
  if (area_.map == nullptr || area_.clusterBytes == 0) return kErrInvalidParameter;
  const uint64_t total = FreeBytes();
  const ClusterMap& map = *area_.map;
  const uint64_t high = map.High();
  const uint64_t clusterBytes = area_.clusterBytes;
  const uint64_t volumeEnd = volume_.Size();
  // Runs of free clusters from `first` on, as the reading thread asks for
  // them; a run that reaches past the volume's end is cut there.
  const auto reader = [&](uint64_t first) {
    auto next = [this, &map, high, clusterBytes, volumeEnd, cluster = first](ByteRange* range) mutable {
      const uint64_t most = kPieceBytes / clusterBytes + 1;
      while (cluster <= high && !map.IsFree(cluster)) ++cluster;
      if (cluster > high) return false;
      uint64_t count = 1;
      while (count < most && cluster + count <= high && map.IsFree(cluster + count)) ++count;
      range->offset = ClusterOffset(cluster);
      if (range->offset >= volumeEnd) return false;
      range->length = std::min(count * clusterBytes, volumeEnd - range->offset);
      cluster += count;
      return true;
    };
    return std::make_unique<ReadAhead>(volume_, std::move(next), std::max<size_t>(kPieceBytes - kPieceBytes % clusterBytes, clusterBytes), 2,
                                       clusterBytes);
  };
  std::unique_ptr<ReadAhead> ahead = reader(map.Low());
  uint64_t done = 0;
  uint64_t resumeAt = 0;  // the end of the last file found
  std::array<uint8_t, kHeadBytes> head{};
  ReadPiece piece;
  // Bounded by the free clusters: each piece is handed out once.
  while (ahead->Next(&piece)) {
    if (stop != nullptr && *stop) break;
    const uint64_t pieceEnd = piece.volumeOffset + piece.length;
    if (piece.result != kOk) {
      failed(piece.result);
    } else if (pieceEnd > resumeAt) {
      PieceSource source(volume_, piece);
      for (uint64_t at = AlignUp(std::max(piece.volumeOffset, resumeAt), step_); at < pieceEnd; at += step_) {
        const uint64_t inPiece = at - piece.volumeOffset;
        const uint8_t first = piece.bytes[inPiece];
        if (!kFirstBytes[first]) continue;
        if (inPiece + kHeadBytes <= piece.length) {
          std::memcpy(head.data(), piece.bytes.data() + inPiece, kHeadBytes);
        } else {
          // The head runs past the piece: the volume holds the rest.
          head.fill(0);
          std::array<uint8_t, 512> sector{};
          const auto want = static_cast<size_t>(std::min<uint64_t>(sector.size(), volumeEnd - at));
          if (volume_.ReadAt(at, sector.data(), want) == kOk)
            std::memcpy(head.data(), sector.data(), std::min(want, kHeadBytes));
          else
            std::memcpy(head.data(), piece.bytes.data() + inPiece, static_cast<size_t>(piece.length - inPiece));
        }
        Detection detection;
        if (!DetectAt(source, at, head, &detection)) continue;
        found(at, detection);
        resumeAt = AlignUp(at + detection.length, step_);
        if (resumeAt >= pieceEnd) break;
        at = resumeAt - step_;
        if (stop != nullptr && *stop) break;
      }
    }
    done = std::min(total, done + piece.length);
    ahead->Recycle(std::move(piece));
    if (resumeAt > pieceEnd + kRestartGap) {
      // A large file: the reading starts again after it, the free
      // clusters it passes over counted as done.
      const uint64_t from = (pieceEnd - area_.lowOffset) / clusterBytes + map.Low();
      const uint64_t to = std::min(high + 1, (resumeAt - area_.lowOffset) / clusterBytes + map.Low());
      ahead.reset();
      done = std::min(total, done + FreeBetween(from, to) * clusterBytes);
      ahead = reader(to);
    }
    progress(done, total);
  }
  return kOk;
}

}  // namespace tovane
