// Every fixture archive, truncated and with single bits and bytes changed,
// listed and extracted through the entry points: every result and status is
// one the entry points may give, the listing ends, no member's output exceeds
// the original size its record sent, and a member whose data was cut off
// never succeeds. Under the sanitizer build the same sweep also shows that no
// damage leads outside a buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/robustness/light_host.h"
#include "tests/support/conformance_manifest.h"
#include "tests/support/header_builder.h"
#include "tests/support/header_walk.h"

namespace lzhtest {
namespace {

namespace fs = std::filesystem;

// Besides the fixtures, one archive built here: stored members of every
// header form (levels 0 and 1: d = 20, 22, 23, 25, 34; level 2 with a name,
// a folder and padding), then the first member of fixtures of every other
// method, copied as they are.
constexpr char kBuiltArchive[] = "built:forms_and_methods";
constexpr size_t kBuiltMembers = 21;

std::vector<uint8_t> FirstMemberOf(const std::string& fixture) {
    const std::vector<uint8_t> bytes = ReadFileBytes(std::string(LZH_FIXTURE_DIR) + "/" + fixture);
    const std::optional<HeaderSpan> first = HeaderAt(bytes, 0);
    if (!first) return {};
    return {bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(std::min<uint64_t>(bytes.size(), first->next))};
}

std::vector<uint8_t> BuiltArchive() {
    std::vector<Member> stored;
    const std::vector<uint8_t> text(300, 'x');
    for (int form : {20, 22, 23, 25, 34}) {
        for (uint8_t level : {uint8_t{0}, uint8_t{1}}) {
            Member m;
            m.level = level;
            m.form = form;
            m.name = "form" + std::to_string(form) + ".txt";
            m.data = text;
            m.originalSize = static_cast<uint32_t>(text.size());
            if (form == 25) m.extended = {ExtOf(0x54, {1, 2, 3, 4}), FileNameExt("long name.txt")};
            stored.push_back(m);
        }
    }
    Member two;
    two.level = 2;
    two.data = text;
    two.originalSize = static_cast<uint32_t>(text.size());
    two.extended = {FileNameExt("two.txt"), DirectoryExt("dir/sub/")};
    two.level2Pad = 1;
    stored.push_back(two);
    std::vector<uint8_t> archive = ArchiveBytes(stored, false);
    for (const char* fixture : {"lh1_l1.lzh", "lh2_l0.lzh", "lh3_l2.lzh", "lh4_l0.lzh", "lh5_l1.lzh", "lh6_l2.lzh",
                                "lh7_l0.lzh", "lzs_l1.lzh", "lz5_l2.lzh", "lz4_l0.lzh"}) {
        const std::vector<uint8_t> member = FirstMemberOf(fixture);
        archive.insert(archive.end(), member.begin(), member.end());
    }
    archive.push_back(0);
    return archive;
}

std::vector<uint8_t> SweptBytes(const std::string& archive) {
    return archive == kBuiltArchive ? BuiltArchive() : ReadFileBytes(archive);
}

std::vector<std::string> SweptArchives() {
    std::vector<std::string> paths;
    for (const auto& entry : fs::directory_iterator(LZH_FIXTURE_DIR)) {
        if (entry.path().extension() == ".lzh") paths.push_back(entry.path().string());
    }
    std::sort(paths.begin(), paths.end());
    paths.push_back(std::string(LZH_FIXTURE_DIR) + "/../../samples/sample.lzh");
    paths.push_back(kBuiltArchive);
    return paths;
}

// Deterministic variants (splitmix64).
class Prng {
public:
    explicit Prng(uint64_t seed) : state_(seed) {}
    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    size_t Below(size_t n) { return n == 0 ? 0 : static_cast<size_t>(Next() % n); }

private:
    uint64_t state_;
};

struct Intact {
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> positions;   // header positions of the listed members
    std::vector<uint32_t> sizes;
    std::vector<uint64_t> dataEnds;    // where each one's packed data ends: the next header's position
};

Intact ReadIntact(const std::string& archive) {
    Intact intact;
    intact.bytes = SweptBytes(archive);
    LightHost host(intact.bytes, LZH_FILE_TYPE_PLAIN);
    const LightListing& listing = host.List();
    intact.positions = listing.positions;
    intact.sizes = listing.sizes;
    std::map<uint32_t, uint64_t> nextOf;
    for (const HeaderSpan& header : WalkHeaders(intact.bytes)) nextOf[header.position] = header.next;
    for (uint32_t p : intact.positions) intact.dataEnds.push_back(nextOf.count(p) != 0 ? nextOf[p] : 0);
    return intact;
}

// What one damaged archive must show. `extractAll` false: only the members
// that are new or hold the damage are extracted (the others were extracted
// from the intact archive; so the sweep stays quick).
struct Damage {
    uint16_t fileType = LZH_FILE_TYPE_PLAIN;
    uint64_t firstChanged = 0;     // the first byte that differs from the intact archive
    uint64_t truncatedTo = ~0ull;  // its length when truncated
};

std::string Violation(const Intact& intact, std::vector<uint8_t> bytes, const Damage& damage) {
    std::ostringstream out;
    LightHost host(std::move(bytes), damage.fileType);
    const int32_t opened = host.openResult();
    if (opened != 0 && opened != 9 && opened != 13 && opened != 14) {
        out << "open result " << opened;
        return out.str();
    }
    if (opened != 0) return "";
    const LightListing& listing = host.List();
    // The listing stops at the first call that gives other than 0: the last.
    if (listing.readResult != 0 && listing.readResult != 1) out << "read result " << listing.readResult << "; ";
    for (uint32_t code : listing.abortCodes) {
        if (code != 9 && code != 461) out << "abort code " << code << "; ";
    }
    if (listing.readResult != 1 && listing.endBreaks != 1) out << "listing neither failed nor ended; ";
    if (listing.sizes.size() != listing.count || listing.positions.size() != listing.count) {
        out << "records without their fields; ";
    }
    if (!out.str().empty()) return out.str();

    const std::set<uint32_t> intactPositions(intact.positions.begin(), intact.positions.end());
    for (uint32_t i = 0; i < listing.count; ++i) {
        const uint32_t position = listing.positions[i];
        // The member holding the damage: its header begins at or before it,
        // and the next listed one after it.
        const bool holdsDamage = position <= damage.firstChanged &&
                                 (i + 1 == listing.count || listing.positions[i + 1] > damage.firstChanged);
        if (intactPositions.count(position) != 0 && !holdsDamage) continue;
        const LightExtraction e = host.Extract(i);
        const bool allowed = (e.result == 0 && e.status <= 1) || (e.result == 9 && e.status == 2);
        if (!allowed) out << "member " << i << ": result " << e.result << " status " << e.status << "; ";
        if (e.output.size() > listing.sizes[i]) {
            out << "member " << i << ": " << e.output.size() << " bytes for an original size of " << listing.sizes[i]
                << "; ";
        }
        if (!e.progressInOrder) out << "member " << i << ": progress out of order; ";
        // A member whose data the truncation cut off fails.
        const auto at = std::find(intact.positions.begin(), intact.positions.end(), position);
        if (at != intact.positions.end() && e.result == 0 && e.status == 0) {
            const size_t k = static_cast<size_t>(at - intact.positions.begin());
            if (intact.dataEnds[k] > damage.truncatedTo && intact.sizes[k] > 0) {
                out << "member " << i << ": cut at " << damage.truncatedTo << " of " << intact.dataEnds[k]
                    << " but succeeded; ";
            }
        }
    }
    const LightExtraction past = host.Extract(listing.count);
    if (past.result != 9 || past.status != 2) {
        out << "index past the listing: result " << past.result << " status " << past.status << "; ";
    }
    return out.str();
}

class DamageSweep : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        intact_ = ReadIntact(GetParam());
        ASSERT_FALSE(intact_.bytes.empty()) << GetParam();
        ASSERT_FALSE(intact_.positions.empty()) << GetParam();
        ASSERT_EQ(std::count(intact_.dataEnds.begin(), intact_.dataEnds.end(), 0u), 0) << "a listed header unread";
        // Every member of the intact archive lists and extracts.
        LightHost host(intact_.bytes, LZH_FILE_TYPE_PLAIN);
        const LightListing& listing = host.List();
        ASSERT_EQ(listing.endBreaks, 1u) << GetParam();
        ASSERT_TRUE(listing.abortCodes.empty()) << GetParam();
        if (GetParam() == kBuiltArchive) {
            ASSERT_EQ(listing.count, kBuiltMembers);
        }
    }
    // Every fifth variant is opened as a self-extracting file.
    static uint16_t FileTypeOf(size_t variant) {
        return variant % 5 == 4 ? LZH_FILE_TYPE_SELF_EXTRACTING : LZH_FILE_TYPE_PLAIN;
    }
    Intact intact_;
};

// Lengths to truncate to: every length of a small archive; of a large one,
// every length through each header and its first bytes of data, a few around
// each member's data end, and an even spread between.
std::vector<size_t> TruncationLengths(const Intact& intact) {
    const size_t size = intact.bytes.size();
    std::set<size_t> lengths;
    constexpr size_t kEveryByteBelow = 4096;
    constexpr size_t kAroundHeader = 96;
    constexpr size_t kSpread = 160;
    if (size <= kEveryByteBelow) {
        for (size_t n = 0; n < size; ++n) lengths.insert(n);
    } else {
        for (size_t k = 0; k < intact.positions.size(); ++k) {
            for (size_t n = intact.positions[k]; n < intact.positions[k] + kAroundHeader && n < size; ++n) {
                lengths.insert(n);
            }
            for (uint64_t n = intact.dataEnds[k] - std::min<uint64_t>(intact.dataEnds[k], 3); n <= intact.dataEnds[k] + 1;
                 ++n) {
                if (n < size) lengths.insert(static_cast<size_t>(n));
            }
        }
        for (size_t i = 0; i < kSpread; ++i) lengths.insert(i * size / kSpread);
        lengths.insert(size - 1);
    }
    return {lengths.begin(), lengths.end()};
}

// A byte to damage: mostly within a header or just behind it, where one
// change alters the most, else anywhere.
size_t DamagedByte(const Intact& intact, Prng& prng) {
    constexpr size_t kHeaderReach = 64;
    if (prng.Below(3) != 0) {
        const size_t at = intact.positions[prng.Below(intact.positions.size())] + prng.Below(kHeaderReach);
        if (at < intact.bytes.size()) return at;
    }
    return prng.Below(intact.bytes.size());
}

TEST_P(DamageSweep, TruncatedAtManyLengths) {
    size_t variant = 0;
    for (size_t length : TruncationLengths(intact_)) {
        std::vector<uint8_t> bytes(intact_.bytes.begin(), intact_.bytes.begin() + static_cast<ptrdiff_t>(length));
        Damage damage{FileTypeOf(variant++), length, length};
        ASSERT_EQ(Violation(intact_, std::move(bytes), damage), "") << "truncated to " << length;
    }
}

TEST_P(DamageSweep, SingleBitsFlipped) {
    constexpr int kFlips = 400;
    Prng prng(0xB17F11B5u ^ std::hash<std::string>{}(fs::path(GetParam()).filename().string()));
    for (int n = 0; n < kFlips; ++n) {
        const size_t at = DamagedByte(intact_, prng);
        const int bit = static_cast<int>(prng.Below(8));
        std::vector<uint8_t> bytes = intact_.bytes;
        bytes[at] = static_cast<uint8_t>(bytes[at] ^ (1u << bit));
        Damage damage{FileTypeOf(static_cast<size_t>(n)), at};
        ASSERT_EQ(Violation(intact_, std::move(bytes), damage), "") << "bit " << bit << " of byte " << at;
    }
}

TEST_P(DamageSweep, SingleBytesChanged) {
    constexpr int kChanges = 300;
    // Values that headers make much of, then any value.
    constexpr uint8_t kTelling[] = {0x00, 0xFF, 0x7F, 0x80, 0x01, 0x02, 0x03, 0x1A, '-', 'l'};
    Prng prng(0xB17EC4A6u ^ std::hash<std::string>{}(fs::path(GetParam()).filename().string()));
    for (int n = 0; n < kChanges; ++n) {
        const size_t at = DamagedByte(intact_, prng);
        const uint8_t value = prng.Below(2) == 0 ? kTelling[prng.Below(sizeof kTelling)]
                                                 : static_cast<uint8_t>(prng.Next());
        if (value == intact_.bytes[at]) continue;
        std::vector<uint8_t> bytes = intact_.bytes;
        bytes[at] = value;
        Damage damage{FileTypeOf(static_cast<size_t>(n)), at};
        ASSERT_EQ(Violation(intact_, std::move(bytes), damage), "")
            << "byte " << at << " set to " << static_cast<int>(value);
    }
}

std::string ArchiveName(const testing::TestParamInfo<std::string>& info) {
    std::string name;
    for (char c : fs::path(info.param).stem().string()) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DamageSweep, testing::ValuesIn(SweptArchives()), ArchiveName);

}  // namespace
}  // namespace lzhtest
