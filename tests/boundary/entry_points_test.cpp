// The entry-point table, the information queries, the context's birth, the
// save block and the small hand-over entries, through the linked core and
// through the library opened by path.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstring>
#include <vector>

#include "filter/filter_context.h"
#include "host/routine_recorder.h"
#include "tests/boundary/api_sources.h"

using lzhtest::ApiFrom;
using lzhtest::ApiSource;
using lzhtest::EntryAddress;

namespace {

constexpr size_t kTableSlots = 40;  // the 36 the filter may write, and 4 it must not

// A value that marks a slot the host filled and the filter has not written.
void* Sentinel(size_t slot) { return reinterpret_cast<void*>(static_cast<uintptr_t>(0x5E5E0000u + slot)); }

// Slots 0..14 and 17: the entry each holds for any version other than 0.
constexpr const char* kNamedSlots[18] = {
    "VwStreamOpen", "VwStreamSection", "VwStreamRead", "VwStreamSeek", "VwStreamTell", "VwGetInfo",
    "VwGetData",    "VwSetData",       "VwLocalUp",    "VwLocalDown",  "VwAllocProc",  "VwFreeProc",
    "VwSetUser",    "VwSetSoRtn",      "VwStreamClose", nullptr,       nullptr,        "SODummy",
};

// What slot `slot` holds after VwGetRtns(table, version), as the table of
// versions gives it; Sentinel(slot) where the slot is left as the host had it.
void* ExpectedSlot(ApiSource source, size_t slot, uint16_t version) {
    // Tested before the version, because these two slots are expected to be null even for version
    // 0, which leaves the other slots as they were.
    if (slot == 34 || slot == 35) return nullptr;
    if (slot >= 36 || version == 0) return Sentinel(slot);
    // Slots 15 and 16 have no name and must be written as null, which differs from being left
    // alone: an untouched slot would still hold its sentinel.
    if (slot <= 17) return kNamedSlots[slot] != nullptr ? EntryAddress(source, kNamedSlots[slot]) : nullptr;
    if (slot == 18) return version >= 19 ? EntryAddress(source, "VwDoSpecial") : Sentinel(slot);
    // Slots 19 to 22 are cleared from version 23 on, and slots 23 to 33 below from version 30 on.
    // For version 22, slots 0 to 18 are therefore filled, 19 to 33 keep their sentinels, and 34
    // and 35 are null.
    if (slot <= 22) return version >= 23 ? nullptr : Sentinel(slot);
    return version >= 30 ? nullptr : Sentinel(slot);
}

// Each test of this fixture runs once per source, and api() gives it the table of the source it
// runs for.
class EntryPoints : public testing::TestWithParam<ApiSource> {
protected:
    const lzhhost::FilterApi& api() const { return ApiFrom(GetParam()); }
};

struct TableCase {
    ApiSource source;
    uint16_t version;
};

// A suite of its own, because its parameter pairs the source with a version, while EntryPoints
// takes the source alone.
class EntryPointTable : public testing::TestWithParam<TableCase> {};

TEST_P(EntryPointTable, WritesTheSlotsOfTheVersionAndLeavesTheOthers) {
    const TableCase& c = GetParam();
    std::array<void*, kTableSlots> table{};
    // Each sentinel is non-null and carries its slot number, so a slot that was cleared, skipped
    // or filled with its neighbour's value can be told apart.
    for (size_t slot = 0; slot < kTableSlots; ++slot) table[slot] = Sentinel(slot);
    ApiFrom(c.source).getRtns(table.data(), c.version);
    for (size_t slot = 0; slot < kTableSlots; ++slot)
        EXPECT_EQ(table[slot], ExpectedSlot(c.source, slot, c.version)) << "slot " << slot << ", version " << c.version;
}

std::vector<TableCase> TableCases() {
    std::vector<TableCase> cases;
    for (ApiSource source : {ApiSource::kLinked, ApiSource::kLoaded})
        for (uint16_t version : {0, 1, 18, 19, 22, 23, 29, 30, 65535}) cases.push_back({source, version});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Versions, EntryPointTable, testing::ValuesIn(TableCases()),
                         [](const testing::TestParamInfo<TableCase>& param) {
                             // The suffix has to be unique within the suite and made of characters
                             // googletest accepts, as in "LoadedVersion19".
                             return lzhtest::ApiSourceName(param.param.source) + "Version" +
                                    std::to_string(param.param.version);
                         });

TEST_P(EntryPoints, TheTableHoldsSeekAndTellAsOneEntry) {
    std::array<void*, kTableSlots> table{};
    // Slots 3 and 4 are the ones kNamedSlots lists as VwStreamSeek and VwStreamTell. The null
    // check keeps two empty slots from passing as equal.
    api().getRtns(table.data(), 30);
    EXPECT_NE(table[3], nullptr);
    EXPECT_EQ(table[3], table[4]);
}

// Information queries: the bytes written at the start of the buffer.
struct InfoCase {
    uint16_t id;
    // The length counts as much as the content: bytes past it must stay untouched. Numbers are
    // stored low byte first, so {0xE8, 0x03} is 0x03E8, or 1000.
    std::vector<uint8_t> answer;
};

const InfoCase kInfoCases[] = {
    {1, {8, 0}},
    {2, {0xE8, 0x03}},
    {3, {248, 0}},
    {4, {0x90, 0x01}},
    {5, {0xB8, 0x01}},
    {6, {2, 0}},
    {7, {0x15, 0x07, 0x16, 0x07}},  // 1813, then 1814
    {8, {'J', 'u', 'l', ' ', '1', '8', ' ', '2', '0', '2', '5', 0}},
    {9, {'1', '7', ':', '5', '7', ':', '0', '5', 0}},
    {10, {0, 0}},
    {11, {0, 0}},
    {12, {0x78, 0x56, 0x34, 0x12}},
    {13, {0, 0, 0, 0}},
};

TEST_P(EntryPoints, InformationQueriesWriteTheirAnswerAndNothingBeyond) {
    for (const InfoCase& c : kInfoCases) {
        std::array<uint8_t, 16> buffer;
        // The filler differs from zero, so an answer of zeros, as for ids 10, 11 and 13, passes
        // only if it was really written. The longest answer takes 12 of the 16 bytes, which leaves
        // at least four to catch an overrun.
        buffer.fill(0xCC);
        EXPECT_EQ(api().getInfo(buffer.data(), c.id), 1) << "id " << c.id;
        std::vector<uint8_t> written(buffer.begin(), buffer.begin() + static_cast<ptrdiff_t>(c.answer.size()));
        EXPECT_EQ(written, c.answer) << "id " << c.id;
        for (size_t i = c.answer.size(); i < buffer.size(); ++i)
            EXPECT_EQ(buffer[i], 0xCC) << "id " << c.id << " wrote byte " << i;
    }
}

TEST_P(EntryPoints, UnknownInformationQueriesAnswerZeroAndWriteNothing) {
    // 0 and 14 lie directly outside the known ids 1 to 13. An id added to the filter has to move
    // from this list to kInfoCases if it is one of these.
    for (uint16_t id : {0, 14, 255, 65535}) {
        std::array<uint8_t, 16> buffer;
        buffer.fill(0xCC);
        EXPECT_EQ(api().getInfo(buffer.data(), id), 0) << "id " << id;
        for (uint8_t b : buffer) EXPECT_EQ(b, 0xCC) << "id " << id;
    }
}

// A context and a copy of its bytes, to show what an entry changed.
struct ContextBytes {
    // Copies the whole object, from its first byte up to the address one past it, padding
    // included. The copy is independent of the context, so it keeps the old state when the context
    // changes later.
    explicit ContextBytes(const FilterContext* context)
        : bytes(reinterpret_cast<const uint8_t*>(context), reinterpret_cast<const uint8_t*>(context + 1)) {}
    std::vector<uint8_t> bytes;
};

TEST_P(EntryPoints, AFreshContextIsZeroApartFromItsSelfField) {
    FilterContext* context = api().allocProc();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->self, context);
    ContextBytes bytes(context);
    constexpr size_t kSelf = offsetof(FilterContext, self);
    for (size_t i = 0; i < sizeof(FilterContext); ++i) {
        // The self field holds the context's own address, which is not zero, so its bytes are left
        // out here; the check above covers them.
        if (i >= kSelf && i < kSelf + sizeof(void*)) continue;
        ASSERT_EQ(bytes.bytes[i], 0) << "byte " << i << " of a fresh context";
    }
    // The loop runs from 0 through SO_ROUTINE_COUNT inclusive, so the array needs one element more
    // than the count: ids start at 1 and element 0 stays unused.
    for (int id = 0; id <= SO_ROUTINE_COUNT; ++id) EXPECT_EQ(context->soRoutines[id], nullptr) << "routine " << id;
    api().freeProc(context);
}

TEST_P(EntryPoints, GetDataCopiesTheEightByteSaveBlockOut) {
    FilterContext* context = api().allocProc();
    ASSERT_NE(context, nullptr);
    // Every byte of the three values is different, so a swapped field or byte order would show.
    // 0x11223344 comes out as 44 33 22 11, followed by 66 55 and 88 77; the last four bytes of the
    // area must keep their filler.
    context->listPosition = 0x11223344;
    context->listedCount = 0x5566;
    context->lh3CodesLeftInBlock = 0x7788;
    std::array<uint8_t, 12> area;
    area.fill(0xCC);
    api().getData(area.data(), context);
    const std::array<uint8_t, 12> expected = {0x44, 0x33, 0x22, 0x11, 0x66, 0x55, 0x88, 0x77, 0xCC, 0xCC, 0xCC, 0xCC};
    EXPECT_EQ(area, expected);
    api().freeProc(context);
}

TEST_P(EntryPoints, SetDataCopiesEightBytesInAndTouchesNothingElse) {
    FilterContext* context = api().allocProc();
    ASSERT_NE(context, nullptr);
    // A non-zero value outside the save block, so that an entry that cleared the rest of the
    // context would be noticed.
    context->errorFlag = 3;
    ContextBytes before(context);
    const std::array<uint8_t, 8> area = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    api().setData(area.data(), context);
    EXPECT_EQ(context->listPosition, 0x04030201u);
    EXPECT_EQ(context->listedCount, 0x0605);
    EXPECT_EQ(context->lh3CodesLeftInBlock, 0x0807);
    ContextBytes after(context);
    // Starting at kSaveBlockSize relies on the save block being the first bytes of FilterContext.
    // A field moved in front of it would break both this comparison and the expected values above.
    for (size_t i = kSaveBlockSize; i < sizeof(FilterContext); ++i) ASSERT_EQ(after.bytes[i], before.bytes[i]) << "byte " << i;
    api().freeProc(context);
}

TEST_P(EntryPoints, SaveBlockRoundTripsThroughTheHost) {
    FilterContext* context = api().allocProc();
    ASSERT_NE(context, nullptr);
    context->listPosition = 0xFFFFFFFF;
    context->listedCount = 17;
    context->lh3CodesLeftInBlock = 4;
    std::array<uint8_t, 8> saved{};
    api().getData(saved.data(), context);
    // The fields are cleared between saving and restoring, so the values checked at the end can
    // only have come from the saved bytes.
    context->listPosition = 0;
    context->listedCount = 0;
    context->lh3CodesLeftInBlock = 0;
    api().setData(saved.data(), context);
    EXPECT_EQ(context->listPosition, 0xFFFFFFFFu);
    EXPECT_EQ(context->listedCount, 17);
    EXPECT_EQ(context->lh3CodesLeftInBlock, 4);
    api().freeProc(context);
}

// Only its address matters: it stands for a host routine that is neither null nor SODummy.
void MarkerRoutine() {}

TEST_P(EntryPoints, SetSoRtnIgnoresIdsOutsideOneTo150) {
    FilterContext* context = api().allocProc();
    ASSERT_NE(context, nullptr);
    ContextBytes before(context);
    // 0 and 151 are the nearest ids outside the range, and the last two are the limits of int16_t.
    // Element 0 exists in the array, so a write for id 0 would land inside the context and show in
    // the byte comparison.
    for (int16_t id : {int16_t{0}, int16_t{-1}, int16_t{151}, int16_t{-32768}, int16_t{32767}})
        api().setSoRtn(id, &MarkerRoutine, context);
    EXPECT_EQ(ContextBytes(context).bytes, before.bytes);
    api().freeProc(context);
}

TEST_P(EntryPoints, SetSoRtnInstallsIdsOneTo150AndTakesNullAsSODummy) {
    FilterContext* context = api().allocProc();
    ASSERT_NE(context, nullptr);
    api().setSoRtn(1, &MarkerRoutine, context);
    api().setSoRtn(150, &MarkerRoutine, context);
    api().setSoRtn(5, nullptr, context);
    EXPECT_EQ(context->soRoutines[1], &MarkerRoutine);
    EXPECT_EQ(context->soRoutines[150], &MarkerRoutine);
    EXPECT_EQ(reinterpret_cast<void*>(context->soRoutines[5]), EntryAddress(GetParam(), "SODummy"));
    // An id that was never set stays null, while one set to null holds SODummy. This also shows
    // that installing id 1 did not spill into its neighbour.
    EXPECT_EQ(context->soRoutines[2], nullptr);
    // Null also replaces a routine that is already installed, so a host can take its routine back.
    api().setSoRtn(1, nullptr, context);
    EXPECT_EQ(reinterpret_cast<void*>(context->soRoutines[1]), EntryAddress(GetParam(), "SODummy"));
    api().freeProc(context);
}

TEST_P(EntryPoints, LocalUpHandsTheHandleBackAndResetsEveryRoutineToSODummy) {
    FilterContext* context = api().allocProc();
    ASSERT_NE(context, nullptr);
    lzhhost::RoutineRecorder recorder;
    recorder.Install(api(), context);
    // Makes sure at least one element holds something other than SODummy before the call, so the
    // reset has a visible effect.
    api().setSoRtn(77, &MarkerRoutine, context);
    int handleTarget = 0;
    void* out = nullptr;
    api().localUp(&handleTarget, &out, context);
    EXPECT_EQ(out, &handleTarget);
    void* dummy = EntryAddress(GetParam(), "SODummy");
    // Without this check a failed lookup would give null and match elements that were merely
    // empty.
    ASSERT_NE(dummy, nullptr);
    for (int id = 1; id <= SO_ROUTINE_COUNT; ++id)
        EXPECT_EQ(reinterpret_cast<void*>(context->soRoutines[id]), dummy) << "routine " << id;
    EXPECT_EQ(context->user1, &recorder) << "the user values stay";
    api().freeProc(context);
}

TEST_P(EntryPoints, LocalDownHandsTheHandleBack) {
    // The address of a local serves as the handle: the test only expects the same pointer back
    // through out, which starts as null so that a missing write shows.
    int handleTarget = 0;
    void* out = nullptr;
    api().localDown(&handleTarget, &out);
    EXPECT_EQ(out, &handleTarget);
}

TEST_P(EntryPoints, SetUserStoresBothUserValuesInOrder) {
    FilterContext* context = api().allocProc();
    ASSERT_NE(context, nullptr);
    // Two separate variables give two different addresses, so storing the values in swapped order
    // would fail.
    int first = 0, second = 0;
    api().setUser(&first, &second, context);
    EXPECT_EQ(context->user1, &first);
    EXPECT_EQ(context->user2, &second);
    api().freeProc(context);
}

TEST_P(EntryPoints, SeekTellAndTheDummyIgnoreWhateverArgumentsTheyGet) {
    // Hosts call these through their own signatures; the entries take none.
    using WithArguments = int32_t (*)(void*, uint32_t, int32_t);
    // Looked up by name, because VwStreamTell has no slot of its own in the table LoadApi fills.
    // The second call passes a made-up pointer and extreme numbers; the result must still be 0, as
    // with the null and zero arguments.
    for (const char* name : {"VwStreamSeek", "VwStreamTell"}) {
        auto entry = reinterpret_cast<WithArguments>(EntryAddress(GetParam(), name));
        ASSERT_NE(entry, nullptr) << name;
        EXPECT_EQ(entry(nullptr, 0, 0), 0) << name;
        EXPECT_EQ(entry(reinterpret_cast<void*>(0x1234), 0xFFFFFFFFu, -1), 0) << name;
    }
    for (const char* name : {"SODummy", "VwGetSectionDataFunc", "VwSetSectionDataFunc", "VwStreamReadRecord"}) {
        void* entry = EntryAddress(GetParam(), name);
        ASSERT_NE(entry, nullptr) << name;
        // Both addresses come from the same source, since the linked core and the opened library
        // each provide their own SODummy.
        EXPECT_EQ(entry, EntryAddress(GetParam(), "SODummy")) << name << " is a further name of SODummy";
        // There is no result to check; the call shows that the entry returns when given arguments
        // it does not take.
        reinterpret_cast<void (*)(uint32_t, void*, void*)>(entry)(5, nullptr, nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, EntryPoints, testing::Values(ApiSource::kLinked, ApiSource::kLoaded),
                         [](const testing::TestParamInfo<ApiSource>& param) { return lzhtest::ApiSourceName(param.param); });

}  // namespace
