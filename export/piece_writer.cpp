/*
 * Passes pieces through a ring from the thread that calls Write to one writing thread. Write
 * records a piece's size and advances handed_; WriteQueued writes the pieces in order and advances
 * written_. Both counts change under lock_, while the output call runs without it.
 */
#include "export/piece_writer.h"

#include <new>

namespace korvane {

namespace {

constexpr std::size_t kMakerPlace = 0;
constexpr std::size_t kWriterPlace = 1;

}  // namespace

PieceWriter::PieceWriter(TableOutput* output, std::size_t pieceBytes, std::size_t pieces)
    : output_(output),
      pieceBytes_(pieceBytes),
      pieces_(pieces < 2 ? 2 : pieces),
      memory_(AllocateRingMemory(pieceBytes_ * pieces_)),
      sizes_(new std::size_t[pieces_]),
      lock_(ChosenHandOffs().make(2)) {
  if (!lock_) throw std::bad_alloc();
  current_ = At(0);
  thread_ = std::thread([this] { WriteQueued(); });
}

PieceWriter::~PieceWriter() { Finish(); }

void PieceWriter::Write(std::size_t size) {
  bool wakeWriter = false;
  {
    HandOffGuard guard(*lock_);
    sizes_[handed_ % pieces_] = size;
    ++handed_;
    // Woken once half the ring waits, not for every piece.
    wakeWriter = writerWaits_ && handed_ - written_ >= pieces_ / 2;
    // The next piece is free once the writer is past it.
    if (handed_ - written_ == pieces_ && error_ == 0) {
      // Wake the writer before sleeping, or both threads could wait on each other for good.
      if (wakeWriter) lock_->Wake(kWriterPlace);
      wakeWriter = false;
      makerWaits_ = true;
      WaitUntil(*lock_, kMakerPlace,
                [&] { return handed_ - written_ <= pieces_ / 2 || error_ != 0; });
      makerWaits_ = false;
    }
    // After a failure nothing more is written: the pieces are just refilled.
    current_ = At(error_ == 0 ? handed_ % pieces_ : 0);
    // Keeps the two counts equal after a failure; if handed_ stayed ahead, WriteQueued could not
    // reach its return and Finish would hang in join.
    if (error_ != 0) handed_ = written_;
  }
  if (wakeWriter) lock_->Wake(kWriterPlace);
}

void PieceWriter::WriteQueued() {
  HandOffGuard guard(*lock_);
  for (;;) {
    writerWaits_ = true;
    WaitUntil(*lock_, kWriterPlace,
              [&] { return handed_ - written_ >= pieces_ / 2 || finishing_; });
    writerWaits_ = false;
    while (written_ < handed_ && error_ == 0) {
      const std::size_t index = written_ % pieces_;
      const std::size_t size = sizes_[index];
      // Unlocked during the slow write so the maker can hand over more; this piece stays reserved
      // because written_ has not moved yet.
      lock_->Unlock();
      const int error = output_->Write(reinterpret_cast<const char*>(At(index)), size);
      lock_->Lock();
      if (error != 0) {
        error_ = error;
        written_ = handed_;
        lock_->Wake(kMakerPlace);
        break;
      }
      ++written_;
      if (makerWaits_ && handed_ - written_ <= pieces_ / 2) lock_->Wake(kMakerPlace);
    }
    if (finishing_ && written_ == handed_) return;
  }
}

int PieceWriter::Finish() {
  if (thread_.joinable()) {
    {
      HandOffGuard guard(*lock_);
      // Lets out a remainder below half the ring: with 8 pieces and 3 waiting, the writer would
      // otherwise sleep on.
      finishing_ = true;
    }
    lock_->Wake(kWriterPlace);
    thread_.join();
  }
  return error_;
}

int PieceWriter::error() {
  HandOffGuard guard(*lock_);
  return error_;
}

}  // namespace korvane
