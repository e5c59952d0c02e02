// The host kit over the jlha header fixtures, header by header from the
// first: what jlha wrote (level, method, CRC, sizes, system, times, Unix
// mode, ids and names, the path, a link's target, folders), where each
// header ends, and for every listed member what the filter listed at the
// same position.
#include <gtest/gtest.h>

#include "archive/member_header.h"
#include "lzhfilter/lzhkit.h"
#include "tests/archive/header_facts.h"
#include "tests/archive/listing_fixture.h"

namespace {

std::string Text(const uint8_t* bytes, size_t length) { return {reinterpret_cast<const char*>(bytes), length}; }

// Folder and name as jlha was given them: 0xFF as '/', a link as name|target.
std::string Path(const lzhkit_member& m) {
    std::string path = Text(m.folder, m.folder_length) + Text(m.name, m.name_length);
    if (m.flags & LZHKIT_IS_SYMLINK) path += "|" + Text(m.link_target, m.link_target_length);
    for (char& c : path)
        if (static_cast<uint8_t>(c) == LZHKIT_FOLDER_SEPARATOR) c = '/';
    return path;
}

class KitHeaderFixtures : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override { reader_ = lzhkit_reader_new(); }
    void TearDown() override { lzhkit_reader_free(reader_); }
    static const lzhtest::HeaderFacts& Facts() {
        static const lzhtest::HeaderFacts facts;
        return facts;
    }
    lzhkit_reader* reader_ = nullptr;
};

TEST_P(KitHeaderFixtures, EveryHeaderAsJlhaWroteItAndAsTheFilterListedIt) {
    const std::vector<lzhtest::HeaderFact>& rows = Facts().rows.at(GetParam());
    const std::vector<uint8_t> bytes = lzhtest::HeaderFixture(GetParam());
    lzhtest::Listing listing(bytes);
    ASSERT_EQ(listing.Read(), 0);
    const auto& members = listing.recorder().members();
    lzhhost::MemoryStream stream(bytes);

    uint64_t position = 0;
    size_t listed = 0;
    for (const lzhtest::HeaderFact& row : rows) {
        SCOPED_TRACE(row.path.substr(0, 40));
        const lzhkit_member* m = nullptr;
        ASSERT_EQ(lzhkit_read_member(reader_, stream.stream(), static_cast<uint32_t>(position), &m), LZHKIT_OK);
        EXPECT_EQ(std::to_string(m->level), row.level);
        EXPECT_EQ(std::string(m->method), row.method);
        EXPECT_TRUE(m->flags & LZHKIT_HAS_CRC);
        EXPECT_EQ(m->crc, std::stoul(row.crc, nullptr, 16));
        EXPECT_EQ(std::to_string(m->original_size), row.original);
        EXPECT_EQ(std::to_string(m->data_size), row.packed);
        EXPECT_EQ(m->system, static_cast<uint8_t>(row.os[0]));
        EXPECT_EQ(m->header_check, LZHKIT_CHECK_OK);
        // Times: levels 2 and 3 store Unix time; level 1 its MS-DOS stamp
        // (jlha ran in UTC), and the Unix time where 0x54 holds it.
        const uint32_t unixTime = static_cast<uint32_t>(std::stoul(row.unixTime));
        if (m->level >= 2 || row.HasUnix()) {
            EXPECT_TRUE(m->flags & LZHKIT_HAS_UNIX_TIME);
            EXPECT_EQ(m->unix_time, unixTime);
        } else {
            EXPECT_FALSE(m->flags & LZHKIT_HAS_UNIX_TIME);
        }
        uint16_t dosDate = 0, dosTime = 0;
        DosFromUnixTime(unixTime, dosDate, dosTime);
        EXPECT_EQ(m->dos_date, dosDate);
        EXPECT_EQ(m->dos_time, dosTime);
        EXPECT_EQ((m->flags & LZHKIT_HAS_DOS_TIME) != 0, m->level < 2);
        // Unix mode, ids and names.
        EXPECT_EQ((m->flags & LZHKIT_HAS_UNIX_MODE) != 0, row.HasUnix());
        EXPECT_EQ((m->flags & (LZHKIT_HAS_UNIX_IDS | LZHKIT_HAS_USER | LZHKIT_HAS_GROUP)) != 0, row.HasUnix());
        if (row.HasUnix()) {
            EXPECT_EQ(m->unix_mode, std::stoul(row.mode, nullptr, 8));
            EXPECT_EQ(std::to_string(m->uid), row.uid);
            EXPECT_EQ(std::to_string(m->gid), row.gid);
            EXPECT_EQ(Text(m->user, m->user_length), row.user);
            EXPECT_EQ(Text(m->group, m->group_length), row.group);
        }
        // The path, a folder, a link.
        EXPECT_EQ(Path(*m), row.path);
        const bool link = row.path.find('|') != std::string::npos;
        EXPECT_EQ((m->flags & LZHKIT_IS_SYMLINK) != 0, link);
        EXPECT_EQ((m->flags & LZHKIT_IS_DIRECTORY) != 0, row.IsFolder());
        if (link) {
            EXPECT_EQ(m->unix_mode & LZHKIT_UNIX_TYPE_MASK, LZHKIT_UNIX_TYPE_SYMLINK);
        }
        // Where it lies.
        EXPECT_EQ(m->header_position, position);
        EXPECT_EQ(m->data_position + m->data_size, m->next_position);
        EXPECT_EQ(m->next_position, position + m->header_length + m->packed_size);
        // The filter's record at the same position.
        if (!IsDirectoryName(m->listed_name)) {
            ASSERT_LT(listed, members.size());
            EXPECT_EQ(members[listed].reference[2], position);
            EXPECT_EQ(lzhtest::ListedBytes(members[listed].name), m->listed_name);
            EXPECT_EQ(members[listed].originalSize, m->original_size);
            EXPECT_EQ(members[listed].dosDateTime, (uint32_t{m->dos_date} << 16) | m->dos_time);
            ++listed;
        }
        position = m->next_position;
    }
    EXPECT_EQ(listed, members.size());
    const lzhkit_member* end = nullptr;
    EXPECT_EQ(lzhkit_read_member(reader_, stream.stream(), static_cast<uint32_t>(position), &end), LZHKIT_END_MARKER);
    EXPECT_EQ(end, nullptr);
    EXPECT_EQ(position + 1, bytes.size());
}

std::vector<std::string> Archives() { return lzhtest::HeaderFacts().archives; }

INSTANTIATE_TEST_SUITE_P(Jlha, KitHeaderFixtures, ::testing::ValuesIn(Archives()),
                         [](const ::testing::TestParamInfo<std::string>& archive) { return lzhtest::ArchiveTestName(archive.param); });

}  // namespace
