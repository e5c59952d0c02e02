#include "cli/write_behind.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <system_error>

#include "host/crc16.h"

namespace lzhview {

bool WritingBehindPays(uint64_t size, unsigned jobs, int output) {
    struct stat status {};
    if (size < kWriteBehindBytes || jobs > 1 || ::fstat(output, &status) != 0) return false;
    return S_ISREG(status.st_mode) || S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode);
}

WriteBehind::WriteBehind(HostStream* forward, size_t pieceSize)
    : forward_(forward), pieceSize_(pieceSize), data_(std::make_unique_for_overwrite<uint8_t[]>(kPieces * pieceSize)) {
    try {
        writer_ = std::thread(&WriteBehind::Write, this);
    } catch (const std::system_error&) {
        // No thread to spare (EAGAIN under a limit): the pieces are written
        // on the decoding thread, as each fills.
    }
}

WriteBehind::~WriteBehind() { Finish(0); }

bool WriteBehind::Put(const uint8_t* bytes, size_t size, int note) {
    if (failed_.load(std::memory_order_relaxed)) return false;
    while (size > 0) {
        const size_t piece = std::min(size, pieceSize_ - gathered_);
        std::memcpy(PieceData(handed_) + gathered_, bytes, piece);
        gathered_ += piece;
        bytes += piece;
        size -= piece;
        if (gathered_ == pieceSize_ && !Hand(note)) return false;
    }
    return true;
}

// On the decoding thread, which alone writes handed_: it reads it without the
// lock.
bool WriteBehind::Hand(int note) {
    if (!writer_.joinable()) {
        Pass(PieceData(handed_), Piece{gathered_, note});
        gathered_ = 0;
        return !failed_.load(std::memory_order_relaxed);
    }
    const uint64_t piece = handed_;
    pieces_[piece % kPieces] = Piece{gathered_, note};
    gathered_ = 0;
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        handed_ = piece + 1;
        wake = handed_ - taken_ >= kWakeAt;
    }
    if (wake) queued_.notify_one();
    // The next piece to gather is free once the writer is done with the one
    // kPieces before it.
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [&] { return handed_ - taken_ < kPieces; });
    return true;
}

void WriteBehind::Finish(int note) {
    if (finished_) return;
    finished_ = true;
    if (!writer_.joinable()) {
        if (gathered_ > 0) Pass(PieceData(handed_), Piece{gathered_, note});
        gathered_ = 0;
        return;
    }
    const uint64_t piece = handed_;
    if (gathered_ > 0) pieces_[piece % kPieces] = Piece{gathered_, note};
    {
        std::lock_guard lock(mutex_);
        if (gathered_ > 0) handed_ = piece + 1;
        ending_ = true;
    }
    gathered_ = 0;
    queued_.notify_one();
    writer_.join();
}

// Takes the pieces in order: its CRC-16, then its write; after a failed
// write the pieces that follow are dropped.
void WriteBehind::Write() {
    uint64_t piece = 0;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            queued_.wait(lock, [&] { return piece < handed_ || ending_; });
            if (piece == handed_) return;
        }
        Pass(PieceData(piece), pieces_[piece % kPieces]);
        {
            std::lock_guard lock(mutex_);
            taken_ = ++piece;
        }
        freed_.notify_one();
    }
}

void WriteBehind::Pass(const uint8_t* bytes, const Piece& piece) {
    if (failed_.load(std::memory_order_relaxed)) return;
    crc_ = lzhhost::UpdateCrc16(crc_, bytes, piece.size);
    uint32_t written = 0;
    const auto size = static_cast<uint32_t>(piece.size);
    forward_->Write(forward_, bytes, size, &written);
    if (written != size) {
        failedNote_ = piece.note;
        failed_.store(true, std::memory_order_release);
    }
}

}  // namespace lzhview
