// Hands filled pieces of bytes to a thread that does nothing but write them
// to an output, so that making the bytes (converting, checksumming) and the
// kernel copying them into the file go on at once, on two cores. The pieces
// come from a ring: the maker fills one while the writer writes others. Each
// side sleeps only when the ring is full (empty) and is woken only once half
// of it is free (filled) again, so that a thread wakes a few times per
// megabyte rather than once per piece.
#pragma once

#include <cstddef>
#include <memory>
#include <thread>

#include "conversion/job/table_output.h"
#include "conversion/output/hand_off.h"
#include "export/ring_memory.h"

namespace korvane {

class PieceWriter {
 public:
  // Starts the writing thread; output must outlive the writer.
  PieceWriter(TableOutput* output, std::size_t pieceBytes, std::size_t pieces);
  // Writes what was handed over, as Finish does.
  ~PieceWriter();

  std::size_t pieceBytes() const { return pieceBytes_; }
  // The piece to fill next, waiting until one is free.
  unsigned char* piece() { return current_; }
  // Hands the first size bytes of piece() over for writing and makes the
  // next piece current, waiting until one is free.
  void Write(std::size_t size);
  // Waits until every piece handed over is written (or the first failure)
  // and ends the thread. Returns 0 or the first write's error code; pieces
  // after a failure are not written.
  int Finish();
  // The first write's error code so far, 0 while none failed.
  int error();

  PieceWriter(const PieceWriter&) = delete;
  PieceWriter& operator=(const PieceWriter&) = delete;

 private:
  void WriteQueued();
  unsigned char* At(std::size_t index) const { return memory_.get() + index * pieceBytes_; }

  TableOutput* output_;
  std::size_t pieceBytes_;
  std::size_t pieces_;
  RingMemory memory_;  // not cleared: each piece is filled before use
  std::unique_ptr<std::size_t[]> sizes_;
  unsigned char* current_ = nullptr;
  // Pieces handed over and written, counted from the start: the piece k is
  // At(k % pieces_). The maker fills handed_ % pieces_.
  std::size_t handed_ = 0;
  std::size_t written_ = 0;
  std::unique_ptr<HandOffLock> lock_;  // its places: the maker's, the writer's
  bool makerWaits_ = false;
  bool writerWaits_ = false;
  bool finishing_ = false;
  int error_ = 0;
  std::thread thread_;
};

}  // namespace korvane
