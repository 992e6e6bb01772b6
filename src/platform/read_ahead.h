#pragma once
// Reading a list of byte ranges of a volume in order, in large pieces, with
// the next piece read while the caller works on the current one: the scans
// of a whole MFT, of every cluster, of every free cluster go at the speed
// of the disk and not of the disk plus the parse.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/byte_vector.h"
#include "platform/result_codes.h"
#include "platform/volume.h"

namespace tovane {

struct ByteRange {
  uint64_t offset = 0;  // on the volume
  uint64_t length = 0;
};

// One piece as read: where it lies on the volume and in the stream of all
// the ranges, its bytes, and the read's result (a piece whose read failed
// holds no bytes; the caller may read it again in smaller steps).
struct ReadPiece {
  uint64_t volumeOffset = 0;
  uint64_t streamOffset = 0;
  size_t length = 0;
  Result result = kOk;
  ByteVector bytes;
};

class ReadAhead {
 public:
  // Reads `ranges` of `volume` in pieces of at most `pieceBytes` (a piece
  // never spans two ranges), keeping at most `depth` pieces read ahead.
  // `alignment` rounds piece lengths down (but not a range's last piece).
  ReadAhead(Volume& volume, std::vector<ByteRange> ranges, size_t pieceBytes, size_t depth = 2,
            size_t alignment = 512);
  // The same with the ranges made as the reading goes (on the reading
  // thread): `next` gives the next range, false after the last. For lists
  // too long to hold, such as the runs of free clusters of a large volume.
  ReadAhead(Volume& volume, std::function<bool(ByteRange*)> next, size_t pieceBytes, size_t depth = 2,
            size_t alignment = 512);
  // Stops the reading and waits for it.
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // The next piece, in order; false when every range has been handed out.
  // A piece handed out may be given back with Recycle so that its memory
  // serves again.
  bool Next(ReadPiece* piece);
  void Recycle(ReadPiece&& piece);

 private:
  void Start();
  void Run();
  // Reads one range piece by piece; false when the owner is going away.
  bool ReadRange(const ByteRange& range, uint64_t* stream);

  Volume& volume_;
  std::vector<ByteRange> ranges_;
  std::function<bool(ByteRange*)> next_;
  size_t pieceBytes_;
  size_t depth_;
  size_t alignment_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<ReadPiece> ready_;
  std::vector<ByteVector> spare_;
  bool finished_ = false;  // the reader has read its last piece
  bool stopping_ = false;  // the owner is going away
  std::thread reader_;
};

}  // namespace tovane
