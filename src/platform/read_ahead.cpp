/*
 * Runs one reader thread that fills a bounded queue which the caller empties in order. Next takes
 * pieces from the front, and Recycle hands their buffers back to the reader. The mutex guards the
 * queue, the spare buffers and the two flags, while volume reads run outside it. The volume is
 * held by reference and must outlive this object.
 */
#include "platform/read_ahead.h"

#include <algorithm>
#include <new>
#include <utility>

namespace tovane {

ReadAhead::ReadAhead(Volume& volume, std::vector<ByteRange> ranges, size_t pieceBytes, size_t depth,
                     size_t alignment)
    : volume_(volume), ranges_(std::move(ranges)), pieceBytes_(pieceBytes), depth_(depth), alignment_(alignment) {
  Start();
}

ReadAhead::ReadAhead(Volume& volume, std::function<bool(ByteRange*)> next, size_t pieceBytes, size_t depth,
                     size_t alignment)
    : volume_(volume), next_(std::move(next)), pieceBytes_(pieceBytes), depth_(depth), alignment_(alignment) {
  Start();
}

void ReadAhead::Start() {
  alignment_ = std::max<size_t>(alignment_, 1);
  depth_ = std::max<size_t>(depth_, 1);
  // Rounds down to the alignment but never below one unit: with 512, 1000 becomes 512 and 100 also
  // becomes 512.
  pieceBytes_ = std::max(pieceBytes_ - pieceBytes_ % alignment_, alignment_);
  // Started last, because the thread reads these settings without the lock.
  reader_ = std::thread([this] { Run(); });
}

ReadAhead::~ReadAhead() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock so that a reader about to wait cannot miss it.
    stopping_ = true;
  }
  changed_.notify_all();
  // A read in progress is waited for, since the thread still uses the members.
  reader_.join();
}

bool ReadAhead::ReadRange(const ByteRange& range, uint64_t* stream) {
  // Each pass hands out one piece of at least one byte.
  for (uint64_t done = 0; done < range.length;) {
    ReadPiece piece;
    piece.volumeOffset = range.offset + done;
    piece.streamOffset = *stream + done;
    // A range of 2500 bytes with pieces of 1024 gives 1024, 1024 and 452.
    piece.length = static_cast<size_t>(std::min<uint64_t>(pieceBytes_, range.length - done));
    {
      std::unique_lock lock(mutex_);
      // Only this thread adds pieces, so the queue cannot outgrow depth_ once the lock is
      // released.
      changed_.wait(lock, [this] { return stopping_ || ready_.size() < depth_; });
      if (stopping_) return false;
      if (!spare_.empty()) {
        piece.bytes = std::move(spare_.back());
        spare_.pop_back();
      }
    }
    try {
      piece.bytes.resize(piece.length);
      piece.result = volume_.ReadAt(piece.volumeOffset, piece.bytes.data(), piece.length);
    } catch (const std::bad_alloc&) {
      piece.result = kErrOutOfMemory;
    }
    if (piece.result != kOk) piece.bytes.clear();
    // A failed piece advances too, so later pieces keep their offsets and reading goes on.
    done += piece.length;
    {
      std::lock_guard lock(mutex_);
      ready_.push_back(std::move(piece));
    }
    changed_.notify_all();
  }
  *stream += range.length;
  return true;
}

void ReadAhead::Run() {
  uint64_t stream = 0;
  bool going = true;
  if (next_) {
    ByteRange range;
    // Bounded by the caller's ranges, which end.
    while (going && next_(&range)) going = ReadRange(range, &stream);
  } else {
    for (const ByteRange& range : ranges_) {
      if (!(going = ReadRange(range, &stream))) break;
    }
  }
  {
    std::lock_guard lock(mutex_);
    finished_ = true;
  }
  changed_.notify_all();
}

bool ReadAhead::Next(ReadPiece* piece) {
  std::unique_lock lock(mutex_);
  // Pieces still queued after the reader finishes are handed out before the end is reported.
  changed_.wait(lock, [this] { return !ready_.empty() || finished_; });
  if (ready_.empty()) return false;
  *piece = std::move(ready_.front());
  ready_.pop_front();
  lock.unlock();
  // Wakes the reader, which may be waiting for room in the queue.
  changed_.notify_all();
  return true;
}

void ReadAhead::Recycle(ReadPiece&& piece) {
  if (piece.bytes.capacity() == 0) return;
  std::lock_guard lock(mutex_);
  // Limits the memory kept for reuse. When the list is full, the buffer stays with the caller's
  // piece.
  if (spare_.size() < depth_ + 1) spare_.push_back(std::move(piece.bytes));
}

}  // namespace tovane
