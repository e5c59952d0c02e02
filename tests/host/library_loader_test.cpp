#include "host/library_loader.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace lzhhost {
namespace {

// The host core stand-in, built beside the filter: a shared library that is
// not the filter.
std::string NotTheFilter() {
    return (std::filesystem::path(LZH_LIBRARY_PATH).parent_path() / "libbrelvin.so").string();
}

TEST(LibraryLoader, LoadsTheFilterAndFillsEveryEntry) {
    LibraryLoader loader;
    ASSERT_TRUE(loader.Load(LZH_LIBRARY_PATH)) << loader.error();
    const FilterApi& api = loader.api();
    const void* entries[] = {
        reinterpret_cast<const void*>(api.getRtns),       reinterpret_cast<const void*>(api.getInfo),
        reinterpret_cast<const void*>(api.allocProc),     reinterpret_cast<const void*>(api.freeProc),
        reinterpret_cast<const void*>(api.getData),       reinterpret_cast<const void*>(api.setData),
        reinterpret_cast<const void*>(api.localUp),       reinterpret_cast<const void*>(api.localDown),
        reinterpret_cast<const void*>(api.setUser),       reinterpret_cast<const void*>(api.setSoRtn),
        reinterpret_cast<const void*>(api.streamOpen),    reinterpret_cast<const void*>(api.streamClose),
        reinterpret_cast<const void*>(api.streamSection), reinterpret_cast<const void*>(api.streamRead),
        reinterpret_cast<const void*>(api.doSpecial),     reinterpret_cast<const void*>(api.streamSeek),
        reinterpret_cast<const void*>(api.soDummy)};
    for (const void* entry : entries) EXPECT_NE(entry, nullptr);
    EXPECT_EQ(reinterpret_cast<void*>(api.getRtns), loader.Symbol("VwGetRtns"));
}

// Holds once the filter's VwGetRtns fills its table: every entry then comes
// from its slot, and each slot holds the code of its exported name.
TEST(LibraryLoader, EveryEntryComesFromTheTable) {
    LibraryLoader loader;
    ASSERT_TRUE(loader.Load(LZH_LIBRARY_PATH)) << loader.error();
    EXPECT_TRUE(loader.emptySlots().empty());
    for (const EntrySlot& entry : kEntrySlots) {
        if (entry.slot == 4) continue;  // VwStreamTell may be a further name of the code in slot 3
        EXPECT_EQ(loader.table()[entry.slot], loader.Symbol(entry.name)) << entry.name;
    }
    EXPECT_EQ(loader.table()[3], loader.table()[4]);
    EXPECT_EQ(reinterpret_cast<void*>(loader.api().doSpecial), loader.Symbol("VwDoSpecial"));
}

TEST(LibraryLoader, AMissingLibraryIsNamedInTheError) {
    LibraryLoader loader;
    EXPECT_FALSE(loader.Load("/nonexistent/liblzhfilter.so"));
    EXPECT_FALSE(loader.loaded());
    EXPECT_NE(loader.error().find("/nonexistent/liblzhfilter.so"), std::string::npos) << loader.error();
}

TEST(LibraryLoader, ALibraryWithoutTheEntryPointsIsRefused) {
    LibraryLoader loader;
    EXPECT_FALSE(loader.Load(NotTheFilter()));
    EXPECT_NE(loader.error().find("VwGetRtns"), std::string::npos) << loader.error();
    EXPECT_EQ(loader.api().streamOpen, nullptr);
}

TEST(LibraryLoader, TheChosenPathWinsThenTheEnvironment) {
    const char* saved = std::getenv("LZHFILTER_LIBRARY");
    std::string before = saved != nullptr ? saved : "";
    setenv("LZHFILTER_LIBRARY", "/from/environment.so", 1);
    EXPECT_EQ(ChooseLibraryPath("/chosen.so"), "/chosen.so");
    EXPECT_EQ(ChooseLibraryPath(""), "/from/environment.so");
    unsetenv("LZHFILTER_LIBRARY");
    // Without either: beside the program (the tests' bin folder has ../lib of
    // this build), else the build's own library; both are this build's filter.
    std::string fallback = ChooseLibraryPath("");
    EXPECT_EQ(std::filesystem::canonical(fallback), std::filesystem::canonical(LZH_LIBRARY_PATH));
    if (saved != nullptr) setenv("LZHFILTER_LIBRARY", before.c_str(), 1);
}

}  // namespace
}  // namespace lzhhost
