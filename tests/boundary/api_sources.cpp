/*
 * Gives the boundary tests one way to call the entry points, whichever copy of the code is under
 * test. ApiFrom returns a table of function pointers, taken from LinkedApi for the linked core or
 * filled by LoadApi through dlsym for the opened library. EntryAddress looks up a single name
 * instead, and so also reaches exports that have no slot in the table. The library handle and both
 * tables are function-local statics, built on first use and shared by the tests of the process.
 */
#include "tests/boundary/api_sources.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string_view>

#include "testkit/linked_api.h"

namespace lzhtest {

namespace {

// Fn is deduced from the slot, so the untyped address from dlsym takes the slot's own signature. A
// missing name leaves the slot null and records a non-fatal failure, so the remaining names are
// still bound and reported.
template <typename Fn>
void Bind(void* library, const char* name, Fn& slot) {
    slot = reinterpret_cast<Fn>(dlsym(library, name));
    EXPECT_NE(slot, nullptr) << name << " is not exported";
}

lzhhost::FilterApi LoadApi() {
    lzhhost::FilterApi api;
    void* library = LoadedLibrary();
    // LoadedLibrary has already recorded why the open failed, so no name is looked up and no
    // further failures pile up.
    if (library == nullptr) return api;
    Bind(library, "VwGetRtns", api.getRtns);
    Bind(library, "VwGetInfo", api.getInfo);
    Bind(library, "VwAllocProc", api.allocProc);
    Bind(library, "VwFreeProc", api.freeProc);
    Bind(library, "VwGetData", api.getData);
    Bind(library, "VwSetData", api.setData);
    Bind(library, "VwLocalUp", api.localUp);
    Bind(library, "VwLocalDown", api.localDown);
    Bind(library, "VwSetUser", api.setUser);
    Bind(library, "VwSetSoRtn", api.setSoRtn);
    Bind(library, "VwStreamOpen", api.streamOpen);
    Bind(library, "VwStreamClose", api.streamClose);
    Bind(library, "VwStreamSection", api.streamSection);
    Bind(library, "VwStreamRead", api.streamRead);
    Bind(library, "VwDoSpecial", api.doSpecial);
    Bind(library, "VwStreamSeek", api.streamSeek);
    Bind(library, "SODummy", api.soDummy);
    return api;
}

}  // namespace

void* LoadedLibrary() {
    static void* library = [] {
        // RTLD_NOW resolves undefined functions during the open, so a missing one shows up here
        // and not at a later call. RTLD_LOCAL keeps the library's names out of the global scope.
        void* handle = dlopen(LZH_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) ADD_FAILURE() << "cannot open " << LZH_LIBRARY_PATH << ": " << dlerror();
        return handle;
    }();
    return library;
}

const lzhhost::FilterApi& ApiFrom(ApiSource source) {
    static const lzhhost::FilterApi linked = LinkedApi();
    if (source == ApiSource::kLinked) return linked;
    // Initialised only when control gets here, so asking for the linked table never opens the
    // library.
    static const lzhhost::FilterApi loaded = LoadApi();
    return loaded;
}

void* EntryAddress(ApiSource source, const char* name) {
    // The null check matters: glibc takes a null handle as RTLD_DEFAULT and would search the
    // global scope instead of the library.
    if (source == ApiSource::kLoaded) return LoadedLibrary() != nullptr ? dlsym(LoadedLibrary(), name) : nullptr;
    struct Named {
        const char* name;
        void* address;
    };
    static const Named kLinked[] = {
        {"SODummy", reinterpret_cast<void*>(&SODummy)},
        {"VwAllocProc", reinterpret_cast<void*>(&VwAllocProc)},
        {"VwDoSpecial", reinterpret_cast<void*>(&VwDoSpecial)},
        {"VwFreeProc", reinterpret_cast<void*>(&VwFreeProc)},
        {"VwGetData", reinterpret_cast<void*>(&VwGetData)},
        {"VwGetInfo", reinterpret_cast<void*>(&VwGetInfo)},
        {"VwGetRtns", reinterpret_cast<void*>(&VwGetRtns)},
        {"VwGetSectionDataFunc", reinterpret_cast<void*>(&VwGetSectionDataFunc)},
        {"VwLocalDown", reinterpret_cast<void*>(&VwLocalDown)},
        {"VwLocalUp", reinterpret_cast<void*>(&VwLocalUp)},
        {"VwSetData", reinterpret_cast<void*>(&VwSetData)},
        {"VwSetSectionDataFunc", reinterpret_cast<void*>(&VwSetSectionDataFunc)},
        {"VwSetSoRtn", reinterpret_cast<void*>(&VwSetSoRtn)},
        {"VwSetUser", reinterpret_cast<void*>(&VwSetUser)},
        {"VwStreamClose", reinterpret_cast<void*>(&VwStreamClose)},
        {"VwStreamOpen", reinterpret_cast<void*>(&VwStreamOpen)},
        {"VwStreamRead", reinterpret_cast<void*>(&VwStreamRead)},
        {"VwStreamReadRecord", reinterpret_cast<void*>(&VwStreamReadRecord)},
        {"VwStreamSection", reinterpret_cast<void*>(&VwStreamSection)},
        {"VwStreamSeek", reinterpret_cast<void*>(&VwStreamSeek)},
        {"VwStreamTell", reinterpret_cast<void*>(&VwStreamTell)},
    };
    // The string_view comparison goes by characters; comparing the two pointers would miss equal
    // names stored at different addresses.
    for (const Named& entry : kLinked)
        if (std::string_view(entry.name) == name) return entry.address;
    // An unknown name gives null, the same answer dlsym gives for the loaded source.
    return nullptr;
}

std::string ApiSourceName(ApiSource source) { return source == ApiSource::kLinked ? "Linked" : "Loaded"; }

}  // namespace lzhtest
