#include "export/piece_writer.h"

namespace korvane {

PieceWriter::PieceWriter(TableOutput* output, std::size_t pieceBytes, std::size_t pieces)
    : output_(output),
      pieceBytes_(pieceBytes),
      pieces_(pieces < 2 ? 2 : pieces),
      memory_(AllocateRingMemory(pieceBytes_ * pieces_)),
      sizes_(new std::size_t[pieces_]) {
  current_ = At(0);
  thread_ = std::thread([this] { WriteQueued(); });
}

PieceWriter::~PieceWriter() { Finish(); }

void PieceWriter::Write(std::size_t size) {
  std::unique_lock<std::mutex> lock(mutex_);
  sizes_[handed_ % pieces_] = size;
  ++handed_;
  // Woken once half the ring waits, not for every piece.
  if (writerWaits_ && handed_ - written_ >= pieces_ / 2) changed_.notify_all();
  // The next piece is free once the writer is past it.
  if (handed_ - written_ == pieces_ && error_ == 0) {
    makerWaits_ = true;
    changed_.wait(lock, [&] { return handed_ - written_ <= pieces_ / 2 || error_ != 0; });
    makerWaits_ = false;
  }
  // After a failure nothing more is written: the pieces are just refilled.
  current_ = At(error_ == 0 ? handed_ % pieces_ : 0);
  if (error_ != 0) handed_ = written_;
}

void PieceWriter::WriteQueued() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    writerWaits_ = true;
    changed_.wait(lock, [&] { return handed_ - written_ >= pieces_ / 2 || finishing_; });
    writerWaits_ = false;
    while (written_ < handed_ && error_ == 0) {
      const std::size_t index = written_ % pieces_;
      const std::size_t size = sizes_[index];
      lock.unlock();
      const int error = output_->Write(reinterpret_cast<const char*>(At(index)), size);
      lock.lock();
      if (error != 0) {
        error_ = error;
        written_ = handed_;
        changed_.notify_all();
        break;
      }
      ++written_;
      if (makerWaits_ && handed_ - written_ <= pieces_ / 2) changed_.notify_all();
    }
    if (finishing_ && written_ == handed_) return;
  }
}

int PieceWriter::Finish() {
  if (thread_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      finishing_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  return error_;
}

int PieceWriter::error() {
  std::lock_guard<std::mutex> lock(mutex_);
  return error_;
}

}  // namespace korvane
