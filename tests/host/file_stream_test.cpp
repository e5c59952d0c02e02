/*
 * Drives FileStream through the Read, Write, Seek and Tell entries of its HostStream, over plain
 * files, a sparse file, pipes and a shared descriptor. Most tests keep the file's bytes in memory
 * and compare each read with them at the position it should have come from, so an error in the
 * read-ahead shows as wrong bytes, a wrong count or a wrong position. For the pipe tests PipeFeed
 * writes a fixture from a second thread while the test reads. A failed read or seek is looked up
 * afterwards with readFailure, which keeps its value until ClearReadFailure.
 */
#include "host/file_stream.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <thread>

#include "host/archive_session.h"
#include "host/library_loader.h"
#include "host/memory_stream.h"
#include "tests/cli/lzhview_run.h"

namespace lzhtest {
namespace {

class FileStreamTest : public LzhviewTest {
protected:
    // A file of `size` bytes of a pattern that repeats nowhere near a block's
    // length, opened for reading in `file`; returns its bytes.
    std::vector<uint8_t> OpenPatternFile(lzhhost::FileStream& file, size_t size, unsigned step, unsigned every) {
        std::vector<uint8_t> bytes(size);
        // The i / every term shifts the pattern by one each `every` bytes, so it does not simply
        // repeat after 256. With step 7 and every 251, byte 0 is 0 but byte 256 is 1792 + 1, cut
        // to 1.
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * step + i / every);
        WriteFile(Path("big"), bytes);
        // An EXPECT, because ASSERT_TRUE returns without a value and this function must return the
        // bytes.
        EXPECT_TRUE(file.OpenRead(Path("big")));
        return bytes;
    }
};

TEST_F(FileStreamTest, ReadsSeeksAndTellsAsAHostStreamShould) {
    WriteFile(Path("f"), {'a', 'b', 'c', 'd', 'e', 'f'});
    lzhhost::FileStream file;
    ASSERT_TRUE(file.OpenRead(Path("f")));
    HostStream* s = file.stream();
    char buffer[8] = {};
    uint32_t delivered = 0, position = 0;
    EXPECT_EQ(s->Seek(s, 0, 2), 0);
    s->Read(s, buffer, 3, &delivered);
    EXPECT_EQ(delivered, 3u);
    EXPECT_EQ(std::string(buffer, 3), "cde");
    // The read ended at 5, so a distance of -4 leads to 1.
    EXPECT_EQ(s->Seek(s, 1, -4), 0);  // origin 1: a signed distance
    ASSERT_EQ(s->Tell(s, &position), 0);
    EXPECT_EQ(position, 1u);
    // From 1 only "bcdef" is left: five of the eight bytes asked for arrive, and the position
    // stops at 6.
    s->Read(s, buffer, 8, &delivered);  // the file ends first
    EXPECT_EQ(delivered, 5u);
    ASSERT_EQ(s->Tell(s, &position), 0);
    EXPECT_EQ(position, 6u);
    s->Read(s, buffer, 8, &delivered);
    EXPECT_EQ(delivered, 0u);
    EXPECT_EQ(s->Seek(s, 0, 4), 0);
    s->Read(s, buffer, 1, &delivered);
    ASSERT_EQ(s->Tell(s, &position), 0);
    EXPECT_EQ(position, 5u);
    // From 5 this would lead to -1.
    EXPECT_NE(s->Seek(s, 1, -6), 0);  // before the start
}

TEST_F(FileStreamTest, ReadsAndSeeksAcrossItsReadAheadBlocksGiveTheFileBytes) {
    lzhhost::FileStream file;
    const std::vector<uint8_t> bytes = OpenPatternFile(file, 300000, 7, 251);
    HostStream* s = file.stream();
    // Reads of every size from positions inside, at the edge of and beyond a
    // 128 KiB block, the file's end included.
    const uint32_t starts[] = {0, 5, 131071, 131072, 131073, 262100, 1000, 299990, 299999, 300000, 300005};
    // 140000 is more than a whole 128 KiB block, so that read crosses a block's edge from any
    // start with enough bytes left.
    const uint32_t sizes[] = {1, 17, 8192, 140000, 20};
    std::vector<uint8_t> got(140000);
    for (uint32_t start : starts) {
        for (uint32_t size : sizes) {
            ASSERT_EQ(s->Seek(s, 0, static_cast<int32_t>(start)), 0);
            uint32_t delivered = 0, position = 0;
            ASSERT_EQ(s->Read(s, got.data(), size, &delivered), 0);
            // Past the end nothing is due, and near it only the rest: a read of 17 from 299990
            // gives 10. Testing the start first keeps the unsigned subtraction from wrapping.
            const uint32_t expected = start >= bytes.size() ? 0 : std::min<uint32_t>(size, uint32_t(bytes.size()) - start);
            ASSERT_EQ(delivered, expected) << start << " " << size;
            // For the start 300005 the comparison is empty, but the iterator must still not go
            // beyond the vector's end, hence the min.
            EXPECT_TRUE(std::equal(got.begin(), got.begin() + delivered, bytes.begin() + std::min<size_t>(start, bytes.size())))
                << start << " " << size;
            ASSERT_EQ(s->Tell(s, &position), 0);
            // After a seek beyond the end the position stays where it was put, 300005, although
            // nothing was read.
            EXPECT_EQ(position, start + delivered);
        }
    }
}

TEST_F(FileStreamTest, SmallReadsInARowAndAfterSeeksGiveTheFileBytes) {
    lzhhost::FileStream file;
    const std::vector<uint8_t> bytes = OpenPatternFile(file, 600000, 13, 509);
    HostStream* s = file.stream();
    // A header-sized read, a jump ahead, and so on; then the rest in a row, in
    // pieces that meet blocks of every length the stream reads.
    std::vector<uint8_t> got(bytes.size());
    uint32_t at = 0, delivered = 0;
    for (uint32_t hop : {0u, 5000u, 4090u, 70000u, 3u, 200000u}) {
        at += hop;
        ASSERT_EQ(s->Seek(s, 0, static_cast<int32_t>(at)), 0);
        ASSERT_EQ(s->Read(s, got.data(), 30, &delivered), 0);
        ASSERT_EQ(delivered, 30u);
        EXPECT_TRUE(std::equal(got.begin(), got.begin() + 30, bytes.begin() + at)) << at;
        at += 30;
    }
    const uint32_t inARow = at;
    // The pieces run 1, 4, 13, 40, 121, 364, 1093, 3280, 840 and so on. The + 1 keeps each of them
    // above zero, so the loop moves on with every read.
    for (uint32_t piece = 1; at < bytes.size(); piece = piece * 3 % 9001 + 1) {
        // Each piece lands at its own file position in got, so one comparison after the loop
        // covers the whole run from inARow.
        ASSERT_EQ(s->Read(s, got.data() + at, piece, &delivered), 0);
        ASSERT_EQ(delivered, std::min<uint32_t>(piece, uint32_t(bytes.size()) - at));
        at += delivered;
    }
    EXPECT_TRUE(std::equal(got.begin() + inARow, got.end(), bytes.begin() + inARow));
}

TEST_F(FileStreamTest, APositionAbove2GiBIsTakenUnsignedAndOneBeyond32BitsCannotBeTold) {
    int fd = ::open(Path("sparse").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // Gives the file a length of 4 GiB + 16 without writing any data.
    ASSERT_EQ(::ftruncate(fd, 0x100000010LL), 0);
    lzhhost::FileStream file(fd, true);
    HostStream* s = file.stream();
    uint32_t position = 0;
    // As an int32_t this is -16; from origin 0 it must be taken as 4294967280 and not as a place
    // before the start.
    EXPECT_EQ(s->Seek(s, 0, static_cast<int32_t>(0xFFFFFFF0u)), 0);
    ASSERT_EQ(s->Tell(s, &position), 0);
    EXPECT_EQ(position, 0xFFFFFFF0u);
    // Leads to 0x100000010. The seek itself works, but Tell has only 32 bits to answer in and must
    // fail, not report 0x10.
    EXPECT_EQ(s->Seek(s, 1, 0x20), 0);
    EXPECT_NE(s->Tell(s, &position), 0);
}

TEST_F(FileStreamTest, WritesWhatItIsGiven) {
    lzhhost::FileStream file;
    ASSERT_TRUE(file.OpenWrite(Path("w")));
    uint32_t written = 0;
    file.stream()->Write(file.stream(), "hello", 5, &written);
    EXPECT_EQ(written, 5u);
    uint32_t position = 0;
    ASSERT_EQ(file.stream()->Tell(file.stream(), &position), 0);
    EXPECT_EQ(position, 5u);
    file.Close();
    EXPECT_EQ(ReadFile(Path("w")), "hello");
}

TEST_F(FileStreamTest, AFailedWriteReportsWhatWasWritten) {
    lzhhost::FileStream file;
    ASSERT_TRUE(file.OpenRead("/dev/null"));  // opened for reading only
    // Starts at 99 so that the 0 below proves the failed call set it.
    uint32_t written = 99;
    EXPECT_NE(file.stream()->Write(file.stream(), "x", 1, &written), 0);
    EXPECT_EQ(written, 0u);
    EXPECT_NE(file.lastError(), 0);
}

// The bytes of `path` written into a pipe by a thread of its own; the read
// end is the caller's to read and close.
class PipeFeed {
public:
    // The pipe and the bytes must be ready before the thread starts, as it uses both at once.
    explicit PipeFeed(const std::string& path) {
        EXPECT_EQ(::pipe(ends_), 0);
        bytes_ = ReadFile(path);
        writer_ = std::thread([this] {
            // A reader that closes its end early makes the write fail, not
            // the process end.
            sigset_t pipeSignal;
            sigemptyset(&pipeSignal);
            sigaddset(&pipeSignal, SIGPIPE);
            // The mask holds for this thread alone, and a SIGPIPE raised by a write goes to the
            // thread that wrote, so the rest of the process keeps its handling.
            pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
            size_t done = 0;
            // A write may take only part of the bytes, so the next goes on from done.
            while (done < bytes_.size()) {
                ssize_t n = ::write(ends_[1], bytes_.data() + done, bytes_.size() - done);
                if (n <= 0) break;  // the reader closed its end
                done += static_cast<size_t>(n);
            }
            ::close(ends_[1]);
        });
    }
    // The read end is closed before the join: a writer waiting on a full pipe would otherwise
    // never wake, and the join would hang.
    ~PipeFeed() {
        ::close(ends_[0]);
        writer_.join();
    }
    int readEnd() const { return ends_[0]; }

private:
    int ends_[2] = {-1, -1};
    std::string bytes_;
    std::thread writer_;
};

TEST_F(FileStreamTest, APipeTakesNoSeekBeyondWhatItHoldsAndKeepsTheFailure) {
    PipeFeed feed(std::string(LZH_FIXTURE_DIR) + "/lh5_l1.lzh");
    lzhhost::FileStream file;
    file.ReadDescriptor(feed.readEnd());
    HostStream* s = file.stream();
    char buffer[16] = {};
    uint32_t delivered = 0;
    ASSERT_EQ(s->Read(s, buffer, 10, &delivered), 0);
    EXPECT_EQ(delivered, 10u);
    // Bytes 2 to 9 are still in the stream's block, so going back needs nothing from the pipe.
    EXPECT_EQ(s->Seek(s, 0, 2), 0) << "back within the block read";
    ASSERT_EQ(s->Read(s, buffer, 3, &delivered), 0);
    EXPECT_EQ(file.readFailure(), 0);
    EXPECT_NE(s->Seek(s, 0, 1 << 20), 0) << "far beyond the bytes read: a pipe cannot get there";
    EXPECT_EQ(file.readFailure(), ESPIPE);
    file.ClearReadFailure();
    EXPECT_EQ(file.readFailure(), 0);
}

// Listed and extracted through a pipe, an archive comes out whole, or the
// stream says that it failed: never cut short without a word.
TEST_F(FileStreamTest, AnArchiveOnAPipeIsListedWholeOrTheStreamFailed) {
    lzhhost::LibraryLoader loader;
    ASSERT_TRUE(loader.Load(LZH_LIBRARY_PATH)) << loader.error();
    const std::string path = std::string(LZH_FIXTURE_DIR) + "/lh5_l1.lzh";
    lzhhost::FileStream whole;
    ASSERT_TRUE(whole.OpenRead(path));
    lzhhost::ArchiveSession wholeSession(loader.api());
    ASSERT_EQ(wholeSession.Open(whole.stream(), LZH_FILE_TYPE_PLAIN, path), 0);
    // The listing from the plain file is the measure for the piped one and supplies the header
    // position used at the end.
    const lzhhost::Listing expected = wholeSession.ListAll();
    ASSERT_EQ(expected.count, 7u);

    PipeFeed feed(path);
    lzhhost::FileStream piped;
    piped.ReadDescriptor(feed.readEnd());
    lzhhost::ArchiveSession session(loader.api());
    ASSERT_EQ(session.Open(piped.stream(), LZH_FILE_TYPE_PLAIN, path), 0);
    const lzhhost::Listing listing = session.ListAll();
    // Both outcomes are allowed, since a pipe may or may not get through. What must not happen is
    // a short listing while readFailure is 0.
    if (piped.readFailure() == 0) {
        EXPECT_EQ(listing.count, expected.count);
    } else {
        EXPECT_EQ(piped.readFailure(), ESPIPE);
        EXPECT_LT(listing.count, expected.count);
    }
    // Extraction seeks back to the header: the pipe cannot.
    piped.ClearReadFailure();
    lzhhost::MemoryStream out;
    // Only success counts here, so the extracted bytes need not be kept.
    out.setRecording(false);
    lzhhost::Extraction extraction = session.ExtractAt(expected.members[0].headerPosition, out.stream());
    if (piped.readFailure() == 0) EXPECT_TRUE(extraction.succeeded());
    else EXPECT_EQ(piped.readFailure(), ESPIPE);
}

TEST_F(FileStreamTest, StreamsOverOneDescriptorReadAtTheirOwnPositions) {
    lzhhost::FileStream owner;
    const std::vector<uint8_t> bytes = OpenPatternFile(owner, 400000, 11, 307);
    lzhhost::FileStream first, second;
    first.ReadDescriptor(owner.descriptor());
    second.ReadDescriptor(owner.descriptor());
    HostStream* a = first.stream();
    HostStream* b = second.stream();
    std::vector<uint8_t> gotA(5000), gotB(5000);
    uint32_t delivered = 0;
    ASSERT_EQ(a->Seek(a, 0, 1000), 0);
    ASSERT_EQ(b->Seek(b, 0, 300000), 0);
    for (int round = 0; round < 50; ++round) {
        // The streams take turns in regions that never meet: the first ends at 251000, and the
        // last read of the second ends at 400000, exactly the file's end.
        const uint32_t atA = 1000 + 5000u * round, atB = 300000 + 2000u * round;
        ASSERT_EQ(a->Read(a, gotA.data(), 5000, &delivered), 0);
        ASSERT_EQ(delivered, 5000u);
        EXPECT_TRUE(std::equal(gotA.begin(), gotA.end(), bytes.begin() + atA)) << round;
        ASSERT_EQ(b->Read(b, gotB.data(), 2000, &delivered), 0);
        ASSERT_EQ(delivered, 2000u);
        EXPECT_TRUE(std::equal(gotB.begin(), gotB.begin() + 2000, bytes.begin() + atB)) << round;
    }
    EXPECT_EQ(::lseek(owner.descriptor(), 0, SEEK_CUR), 0) << "the descriptor's own offset is left alone";
    first.Close();
    EXPECT_GE(::fcntl(owner.descriptor(), F_GETFD), 0) << "a stream that reads a descriptor does not close it";
}

}  // namespace
}  // namespace lzhtest
