// The built library as a host sees it: exactly the 21 exported names, its own
// handler for overwritten stack frames, and the exception that handler raises
// caught by type on the host's side of the library boundary.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <csignal>
#include <set>
#include <sstream>
#include <string>

#include "lzhfilter/host_interface.h"
#include "platform/brelvin.h"
#include "tests/boundary/api_sources.h"
#include "tests/boundary/library_symbols.h"

using lzhtest::ListSymbols;

namespace {

const std::set<std::string> kExportedNames = {
    "SODummy",      "VwAllocProc",          "VwDoSpecial",        "VwFreeProc",      "VwGetData",
    "VwGetInfo",    "VwGetRtns",            "VwGetSectionDataFunc", "VwLocalDown",   "VwLocalUp",
    "VwSetData",    "VwSetSectionDataFunc", "VwSetSoRtn",         "VwSetUser",       "VwStreamClose",
    "VwStreamOpen", "VwStreamRead",         "VwStreamReadRecord", "VwStreamSection", "VwStreamSeek",
    "VwStreamTell",
};

TEST(LibraryExports, ExportsExactlyTheTwentyOneNames) {
    std::set<std::string> exported;
    for (const auto& symbol : ListSymbols("-D --defined-only", LZH_LIBRARY_PATH)) {
        EXPECT_EQ(kExportedNames.count(symbol.name), 1u) << "exports " << symbol.name;
        exported.insert(symbol.name);
    }
    EXPECT_EQ(exported, kExportedNames);
}

TEST(LibraryExports, FurtherNamesShareTheCodeOfTheirEntry) {
    void* library = lzhtest::LoadedLibrary();
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(dlsym(library, "VwStreamTell"), dlsym(library, "VwStreamSeek"));
    for (const char* name : {"VwGetSectionDataFunc", "VwSetSectionDataFunc", "VwStreamReadRecord"})
        EXPECT_EQ(dlsym(library, name), dlsym(library, "SODummy")) << name;
}

// The compiler's stack checks call __stack_chk_fail; the library defines it
// for itself, so its checks reach the library's policy and not the C library's.
TEST(LibraryExports, StackChecksReachTheLibrarysOwnHandler) {
    for (const auto& symbol : ListSymbols("-D --undefined-only", LZH_LIBRARY_PATH))
        EXPECT_NE(symbol.name, "__stack_chk_fail") << "the library's stack checks would end in the C library";
    bool definedLocally = false;
    for (const auto& symbol : ListSymbols("--defined-only", LZH_LIBRARY_PATH))
        if (symbol.name == "__stack_chk_fail") definedLocally = symbol.type == 't';
    EXPECT_TRUE(definedLocally) << "__stack_chk_fail is not a local function of the library";
}

// Functions with address-taken locals carry a guard under the strong stack
// protection; their checks call the library's handler directly, not through
// the procedure linkage table.
TEST(LibraryExports, ProtectedFunctionsCallTheLocalHandler) {
    const std::string code = lzhtest::RunTool("objdump -d --no-show-raw-insn '" LZH_LIBRARY_PATH "'");
    size_t localCalls = 0, linkedCalls = 0;
    std::istringstream lines(code);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("call") == std::string::npos) continue;
        if (line.find("<__stack_chk_fail>") != std::string::npos) ++localCalls;
        if (line.find("<__stack_chk_fail@plt>") != std::string::npos) ++linkedCalls;
    }
    EXPECT_GT(localCalls, 0u) << "no function of the library is built with stack protection";
    EXPECT_EQ(linkedCalls, 0u);
}

// The library's handler, found through its local symbol: the address nm gives
// for it, counted from where the library was loaded.
using Handler = void (*)();

Handler LibraryHandler() {
    void* library = lzhtest::LoadedLibrary();
    if (library == nullptr) return nullptr;
    Dl_info loaded{};
    if (dladdr(dlsym(library, "VwGetRtns"), &loaded) == 0) return nullptr;
    for (const auto& symbol : ListSymbols("--defined-only", LZH_LIBRARY_PATH)) {
        if (symbol.name != "_Z18HandleStackOverrunv") continue;
        const uintptr_t offset = std::stoull(symbol.value, nullptr, 16);
        return reinterpret_cast<Handler>(reinterpret_cast<uintptr_t>(loaded.dli_fbase) + offset);
    }
    return nullptr;
}

class LibraryStackOverrun : public testing::Test {
protected:
    void TearDown() override { BrelvinSetRaiseOnStackOverrun(0); }
};

TEST_F(LibraryStackOverrun, RaisesAnExceptionTheHostCatchesByType) {
    Handler handler = LibraryHandler();
    ASSERT_NE(handler, nullptr) << "no HandleStackOverrun in " << LZH_LIBRARY_PATH;
    BrelvinSetRaiseOnStackOverrun(1);
    try {
        handler();
        FAIL() << "the handler returned";
    } catch (const LzhNonContinuableException& raised) {
        EXPECT_EQ(raised.code, LZH_STACK_OVERRUN_CODE);
        EXPECT_EQ(raised.parameterCount, 0u);
    } catch (...) {
        FAIL() << "the host cannot catch the exception by its type";
    }
}

TEST_F(LibraryStackOverrun, WithoutARaiseTheStandardReportEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Handler handler = LibraryHandler();
    ASSERT_NE(handler, nullptr) << "no HandleStackOverrun in " << LZH_LIBRARY_PATH;
    BrelvinSetRaiseOnStackOverrun(0);
    EXPECT_EXIT(handler(), testing::KilledBySignal(SIGABRT), "\\*\\*\\* stack smashing detected \\*\\*\\*: terminated");
}

}  // namespace
