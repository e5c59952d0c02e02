// Self-extracting programs whose archive starts beyond the first 4,096
// bytes: the search through the first 256 KiB takes a place only where a
// whole header is sound and the archive goes on soundly behind its member.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "filter/filter_context.h"
#include "host/crc16.h"
#include "host/file_stream.h"
#include "host/memory_stream.h"
#include "host/request_builders.h"
#include "tests/boundary/api_sources.h"
#include "tests/support/header_builder.h"

using lzhhost::MemoryStream;
using lzhhost::OpenInfoRecord;
using lzhhost::StreamCall;
using lzhtest::ApiFrom;
using lzhtest::ApiSource;
using lzhtest::Member;

namespace {

constexpr uint8_t kProgramByte = 0x90;  // never a dash, an 'l' or a level byte
constexpr uint32_t kScanBytes = 256 * 1024;

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

Member Stored(const std::string& name, const std::string& text, uint8_t level = 0) {
    Member m;
    m.level = level;
    m.form = level == 1 ? 25 : 22;
    m.name = name;
    if (level == 2) m.extended = {lzhtest::FileNameExt(name)};
    m.data = Bytes(text);
    m.originalSize = static_cast<uint32_t>(text.size());
    m.crc = lzhhost::Crc16(m.data);
    return m;
}

// A level 2 member whose extended header 0x00 (first in the chain, type at
// byte 26, the CRC in bytes 27..28) holds the CRC-16 of the header's bytes,
// the CRC field as zeros; `crcError` is added to the CRC stored.
std::vector<uint8_t> Level2WithHeaderCrc(const std::string& name, const std::string& text, uint16_t crcError = 0) {
    Member m = Stored(name, text, 2);
    m.extended.insert(m.extended.begin(), lzhtest::ExtOf(0x00, {0, 0, 0}));
    std::vector<uint8_t> bytes = lzhtest::MemberBytes(m);
    const size_t headerSize = lzhtest::HeaderBytes(m).size();
    const uint16_t crc = static_cast<uint16_t>(lzhhost::UpdateCrc16(0, bytes.data(), headerSize) + crcError);
    bytes[27] = static_cast<uint8_t>(crc);
    bytes[28] = static_cast<uint8_t>(crc >> 8);
    return bytes;
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A level 3 member (OS/2 LHA), stored:
//   0..1 4   2..6 method   7..10 packed size   11..14 original size
//   15..18 Unix time   19 0   20 level 3   21..22 data CRC   23 system
//   24..27 the header's length   28..31 first extended header size
//   then extended headers, each: type, contents, 4-byte next size:
//   0x00 the header's CRC-16 (with the field as zeros), 0x01 the name.
std::vector<uint8_t> Level3Member(const std::string& name, const std::string& text, uint16_t crcError = 0) {
    const std::vector<uint8_t> data = Bytes(text);
    const uint32_t crcExt = 1 + 2 + 4, nameExt = 1 + static_cast<uint32_t>(name.size()) + 4;
    std::vector<uint8_t> out = {4, 0, '-', 'l', 'h', '0', '-'};
    Put32(out, static_cast<uint32_t>(data.size()));
    Put32(out, static_cast<uint32_t>(data.size()));
    Put32(out, 0x4B000000);
    out.push_back(0);
    out.push_back(3);
    const uint16_t dataCrc = lzhhost::Crc16(data);
    out.push_back(static_cast<uint8_t>(dataCrc));
    out.push_back(static_cast<uint8_t>(dataCrc >> 8));
    out.push_back('M');
    Put32(out, 32 + crcExt + nameExt);
    Put32(out, crcExt);
    out.insert(out.end(), {0x00, 0, 0});
    Put32(out, nameExt);
    out.push_back(0x01);
    out.insert(out.end(), name.begin(), name.end());
    Put32(out, 0);
    const uint16_t crc = static_cast<uint16_t>(lzhhost::UpdateCrc16(0, out.data(), out.size()) + crcError);
    out[33] = static_cast<uint8_t>(crc);
    out[34] = static_cast<uint8_t>(crc >> 8);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// What a program stub says about itself, with a header's shape in it: the
// method string's dashes and 'l', and a level byte 20 bytes after its start.
std::vector<uint8_t> StubMessage(const std::string& method) {
    std::vector<uint8_t> text = Bytes("Xx" + method + " archive: extracting files\r\n");
    text[20] = 0;
    return text;
}

std::vector<uint8_t> WithArchiveEnd(std::vector<uint8_t> member) {
    member.push_back(0);
    return member;
}

struct Placed {
    uint32_t at;
    std::vector<uint8_t> bytes;
};

struct LateScanCase {
    const char* name;
    uint32_t programSize;
    std::vector<Placed> placed;
    int32_t result;
    uint32_t position;  // the first header, for result 0
};

const std::vector<uint8_t> kTwoMembers =
    lzhtest::ArchiveBytes({Stored("readme.txt", "hello"), Stored("b.txt", "bee", 1)});

// A one-member archive whose header checksum is one off.
std::vector<uint8_t> WrongChecksum() {
    std::vector<uint8_t> bytes = lzhtest::ArchiveBytes({Stored("readme.txt", "hello")});
    ++bytes[1];
    return bytes;
}

std::vector<uint8_t> UnknownMethod() {
    Member m = Stored("a", "hello");
    m.method = "-lh9-";
    return lzhtest::ArchiveBytes({m});
}

std::vector<uint8_t> DataBeyondTheStream() {
    Member m = Stored("a", "hello");
    m.packedSize = 100000;
    return lzhtest::MemberBytes(m);
}

std::vector<uint8_t> NoArchiveBehind() {
    std::vector<uint8_t> bytes = lzhtest::MemberBytes(Stored("a", "hello"));
    bytes.push_back('M');  // where the next header or the end marker would stand
    return bytes;
}

std::vector<uint8_t> FolderOnly() {
    Member m = Stored("docs\\", "");
    m.method = "-lhd-";
    return lzhtest::ArchiveBytes({m});
}

const LateScanCase kLateScanCases[] = {
    {"ArchiveAt30000", 40000, {{30000, kTwoMembers}}, LZH_OPEN_OK, 30000},
    {"LevelTwoWithItsHeaderCrc", 40000, {{20000, WithArchiveEnd(Level2WithHeaderCrc("a.txt", "hello"))}}, LZH_OPEN_OK,
     20000},
    {"LevelTwoWithAWrongHeaderCrc", 40000, {{20000, WithArchiveEnd(Level2WithHeaderCrc("a.txt", "hello", 1))}},
     LZH_OPEN_NO_HEADER, 0},
    {"LevelThreeWithItsHeaderCrc", 40000, {{25000, WithArchiveEnd(Level3Member("a.txt", "hello"))}}, LZH_OPEN_OK,
     25000},
    {"LevelThreeWithAWrongHeaderCrc", 40000, {{25000, WithArchiveEnd(Level3Member("a.txt", "hello", 1))}},
     LZH_OPEN_NO_HEADER, 0},
    // The first 4,096 bytes take no level 3; the search does, when it is sound.
    {"LevelThreeInTheFirstBytes", 40000, {{1000, WithArchiveEnd(Level3Member("a.txt", "hello"))}}, LZH_OPEN_OK, 1000},
    {"WrongChecksum", 40000, {{30000, WrongChecksum()}}, LZH_OPEN_NO_HEADER, 0},
    {"UnknownMethod", 40000, {{30000, UnknownMethod()}}, LZH_OPEN_NO_HEADER, 0},
    {"DataBeyondTheStream", 40000, {{30000, DataBeyondTheStream()}}, LZH_OPEN_NO_HEADER, 0},
    {"NoArchiveBehindTheMember", 40000, {{30000, NoArchiveBehind()}}, LZH_OPEN_NO_HEADER, 0},
    {"StreamEndsBehindTheLastMember", 30000 + 25 + 5, {{30000, lzhtest::MemberBytes(Stored("a", "hello"))}}, LZH_OPEN_OK,
     30000},
    {"AFolderAlone", 40000, {{30000, FolderOnly()}}, LZH_OPEN_OK, 30000},
    {"StubMessagesBeforeTheArchive",
     60000,
     {{5000, StubMessage("-lhd-")}, {9000, StubMessage("-lh5-")}, {12000, StubMessage("-lh0-")}, {50000, kTwoMembers}},
     LZH_OPEN_OK,
     50000},
    {"StubMessagesAlone", 60000, {{5000, StubMessage("-lhd-")}, {9000, StubMessage("-lh5-")}}, LZH_OPEN_NO_HEADER, 0},
    {"BadCandidatesBeforeTheArchive",
     90000,
     {{10000, WrongChecksum()}, {20000, NoArchiveBehind()}, {40000, UnknownMethod()}, {70000, kTwoMembers}},
     LZH_OPEN_OK,
     70000},
    {"HeaderAcrossTwoBlocks", 40000, {{8180, kTwoMembers}}, LZH_OPEN_OK, 8180},
    {"LastPlaceSearched", kScanBytes + 100, {{kScanBytes - 1, kTwoMembers}}, LZH_OPEN_OK, kScanBytes - 1},
    {"BeyondThePlacesSearched", kScanBytes + 100, {{kScanBytes, kTwoMembers}}, LZH_OPEN_NO_HEADER, 0},
};

class LateScan : public testing::TestWithParam<std::tuple<ApiSource, size_t>> {
protected:
    const lzhhost::FilterApi& api() const { return ApiFrom(std::get<0>(GetParam())); }
    const LateScanCase& scan() const { return kLateScanCases[std::get<1>(GetParam())]; }
};

TEST_P(LateScan, TakesTheFirstSoundHeader) {
    const LateScanCase& c = scan();
    std::vector<uint8_t> bytes(c.programSize, kProgramByte);
    for (const Placed& p : c.placed) {
        ASSERT_LE(p.at + p.bytes.size(), bytes.size());
        std::memcpy(bytes.data() + p.at, p.bytes.data(), p.bytes.size());
    }
    MemoryStream stream(bytes);
    FilterContext* context = api().allocProc();
    ASSERT_NE(context, nullptr);
    context->listPosition = 0x0BADF00D;
    OpenInfoRecord info(0x1234, 0xEE);
    EXPECT_EQ(api().streamOpen(stream.stream(), LZH_FILE_TYPE_SELF_EXTRACTING, "setup.exe", info.data(), context),
              c.result);
    if (c.result == LZH_OPEN_OK) {
        EXPECT_EQ(context->listPosition, c.position);
        EXPECT_EQ(context->inputPosition, c.position);
        EXPECT_EQ(info.typeName(), "Self-Extracting LZH");
        const StreamCall& last = stream.calls().back();
        EXPECT_EQ(last.kind, StreamCall::kTell) << "the open ends as when the first bytes hold the header";
    } else {
        EXPECT_EQ(context->listPosition, 0x0BADF00Du);
        EXPECT_EQ(info.bytes(), OpenInfoRecord(0x1234, 0xEE).bytes());
        EXPECT_EQ(stream.countOf(StreamCall::kTell), 0u);
    }
    // Through the buffers the open allocated: no read asks for more than the window holds.
    for (const StreamCall& call : stream.calls()) {
        if (call.kind == StreamCall::kRead) {
            EXPECT_LE(call.count, kWindowBufferSize);
        }
    }
    api().streamClose(nullptr, context);
    api().freeProc(context);
}

INSTANTIATE_TEST_SUITE_P(Cases, LateScan,
                         testing::Combine(testing::Values(ApiSource::kLinked, ApiSource::kLoaded),
                                          testing::Range<size_t>(0, std::size(kLateScanCases))),
                         [](const testing::TestParamInfo<std::tuple<ApiSource, size_t>>& param) {
                             return lzhtest::ApiSourceName(std::get<0>(param.param)) +
                                    kLateScanCases[std::get<1>(param.param)].name;
                         });

// The archive found beyond the first 4,096 bytes lists and extracts.
TEST(LateScan, TheArchiveFoundListsAndExtracts) {
    const lzhhost::FilterApi& api = ApiFrom(ApiSource::kLoaded);
    std::vector<uint8_t> bytes(40000, kProgramByte);
    std::memcpy(bytes.data() + 30000, kTwoMembers.data(), kTwoMembers.size());
    MemoryStream stream(bytes);
    FilterContext* context = api.allocProc();
    OpenInfoRecord info;
    ASSERT_EQ(api.streamOpen(stream.stream(), LZH_FILE_TYPE_SELF_EXTRACTING, "setup.exe", info.data(), context),
              LZH_OPEN_OK);
    ASSERT_EQ(api.streamSection(stream.stream(), context), 0);
    EXPECT_EQ(api.streamRead(stream.stream(), context), 0);
    EXPECT_EQ(context->extractableCount, 2);
    MemoryStream out;
    const auto request = lzhhost::ExtractRequestRecord::ByIndex(out.stream(), 1);
    uint16_t status = 7;
    EXPECT_EQ(api.doSpecial(stream.stream(), request.data(), nullptr, nullptr, &status, nullptr, context), 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out.data(), Bytes("bee"));
    api.streamClose(nullptr, context);
    api.freeProc(context);
}

// No program is taken for an archive: every regular file of /usr/bin, opened
// as a self-extracting program, gives 9.
TEST(LateScan, NoProgramInUsrBinIsTakenForAnArchive) {
    const std::filesystem::path folder = "/usr/bin";
    if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no " << folder;
    const lzhhost::FilterApi& api = ApiFrom(ApiSource::kLoaded);
    FilterContext* context = api.allocProc();
    ASSERT_NE(context, nullptr);
    size_t programs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::error_code error;
        if (!entry.is_regular_file(error)) continue;
        lzhhost::FileStream stream;
        if (!stream.OpenRead(entry.path().string())) continue;
        OpenInfoRecord info;
        EXPECT_EQ(api.streamOpen(stream.stream(), LZH_FILE_TYPE_SELF_EXTRACTING, "p", info.data(), context),
                  LZH_OPEN_NO_HEADER)
            << entry.path();
        api.streamClose(nullptr, context);
        ++programs;
    }
    api.freeProc(context);
    EXPECT_GT(programs, 0u) << "no program in " << folder;
}

}  // namespace
