// A member's bytes passed on by a thread of their own, behind the thread that
// decodes them: the bytes are gathered into one of kPieces fixed pieces; a
// full piece joins a queue, and the writing thread takes the pieces in order,
// keeps the CRC-16 of their bytes and writes them to the stream below. The
// decoding thread waits only while every piece is queued, so the memory is
// kPieces pieces whatever the member's size.
//
// The pieces are written as they would be one after another on the decoding
// thread: the same bytes in the same writes, and none after the first that
// fails. A failure is known on the decoding thread only later (Put's next
// call after it); each piece carries a note of the decoding thread's, taken
// when it joined the queue, and the note of the piece whose write failed is
// kept, telling what stood when the write, done at once, would have failed.
//
// Where the system refuses the writing thread (a limit on threads or
// processes), each piece is written on the decoding thread as it fills, as
// the sink without a thread writes it: the same bytes in the same writes,
// and a failed write is known at once, in the Put that fills its piece.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "lzhfilter/host_interface.h"

namespace lzhview {

// A member of at least kWriteBehindBytes is written behind the filter when
// nothing else runs beside it, with one job (a single member has one), and
// when its writes cost: to a regular file, a pipe or a socket, whose bytes
// the kernel copies. Where several members are extracted at once the jobs
// already keep their processors busy, and no thread is added; a device (the
// null device among them) takes its writes for next to nothing, and handing
// the pieces over to another thread, with their CRC, would cost more than
// it saves.
inline constexpr uint64_t kWriteBehindBytes = 4u << 20;
bool WritingBehindPays(uint64_t size, unsigned jobs, int output);

class WriteBehind {
public:
    static constexpr size_t kPieces = 4;
    // The writing thread is woken once this many pieces wait for it (or at
    // the end): each wake may take the processor the filter decodes on for
    // a while, so it comes for several pieces at once.
    static constexpr size_t kWakeAt = kPieces / 2;

    // Starts the writing thread, or writes on the decoding thread where no
    // thread can be started.
    WriteBehind(HostStream* forward, size_t pieceSize);
    ~WriteBehind();  // Finish
    WriteBehind(const WriteBehind&) = delete;
    WriteBehind& operator=(const WriteBehind&) = delete;

    // Takes `size` bytes; each piece that fills joins the queue with `note`.
    // False, taking nothing, once a write has failed (without the writing
    // thread: also when the piece this call fills fails its write).
    bool Put(const uint8_t* bytes, size_t size, int note);
    // The piece being gathered joins the queue with `note`; returns when every
    // piece is written (or dropped after a failure) and the thread has ended.
    // Later calls do nothing.
    void Finish(int note);

    // After Finish: whether a write failed, the note of the piece whose write
    // failed (0 when none did), and the CRC-16 of the bytes of the pieces
    // taken up to that failure.
    bool failed() const { return failed_.load(std::memory_order_acquire); }
    int failedNote() const { return failedNote_; }
    uint16_t crc() const { return crc_; }

private:
    struct Piece {
        size_t size = 0;
        int note = 0;
    };

    uint8_t* PieceData(uint64_t piece) { return data_.get() + (piece % kPieces) * pieceSize_; }
    // The current piece joins the queue; waits for a free one to gather the
    // next. Without the writing thread the piece is written here: false when
    // that write fails.
    bool Hand(int note);
    void Write();  // the writing thread
    // The CRC-16 of a piece's bytes, then their write, unless one before has
    // failed.
    void Pass(const uint8_t* bytes, const Piece& piece);

    HostStream* forward_;
    size_t pieceSize_;
    std::unique_ptr<uint8_t[]> data_;  // kPieces pieces of pieceSize_ bytes
    Piece pieces_[kPieces];
    size_t gathered_ = 0;  // bytes in the piece being gathered (number handed_)
    bool finished_ = false;

    std::mutex mutex_;
    std::condition_variable queued_;  // the writer waits for a piece, or the end
    std::condition_variable freed_;   // the decoding thread waits for a free piece
    uint64_t handed_ = 0;    // pieces queued so far
    uint64_t taken_ = 0;     // pieces the writer is done with
    bool ending_ = false;    // no piece follows those queued
    std::atomic<bool> failed_{false};
    int failedNote_ = 0;     // the writer's until it ends
    uint16_t crc_ = 0;       // the writer's until it ends
    std::thread writer_;     // not joinable when the system refused it
};

}  // namespace lzhview
