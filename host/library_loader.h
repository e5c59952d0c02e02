// Loads the filter library the way a host does: dlopen by path, the entry
// points from the table that VwGetRtns fills, and the other exported names by
// dlsym.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "host/filter_api.h"

namespace lzhhost {

// The entry-point table a host hands to VwGetRtns, and the version it asks for.
inline constexpr size_t kEntryTableSlots = 36;
inline constexpr uint16_t kEntryTableVersion = 30;

// The table's slots that carry entry points, with the exported name of each.
struct EntrySlot {
    size_t slot;
    const char* name;
};
inline constexpr std::array<EntrySlot, 17> kEntrySlots = {{
    {0, "VwStreamOpen"},   {1, "VwStreamSection"}, {2, "VwStreamRead"}, {3, "VwStreamSeek"},
    {4, "VwStreamTell"},   {5, "VwGetInfo"},       {6, "VwGetData"},    {7, "VwSetData"},
    {8, "VwLocalUp"},      {9, "VwLocalDown"},     {10, "VwAllocProc"}, {11, "VwFreeProc"},
    {12, "VwSetUser"},     {13, "VwSetSoRtn"},     {14, "VwStreamClose"}, {17, "SODummy"},
    {18, "VwDoSpecial"},
}};

// The names a host that links by name resolves besides the table.
inline constexpr std::array<const char*, 4> kNamedOnly = {
    "VwGetRtns", "VwGetSectionDataFunc", "VwSetSectionDataFunc", "VwStreamReadRecord"};

class LibraryLoader {
public:
    LibraryLoader() = default;
    ~LibraryLoader();
    LibraryLoader(const LibraryLoader&) = delete;
    LibraryLoader& operator=(const LibraryLoader&) = delete;

    // Opens the library at `path` and fills api(). False with error() set
    // when the library cannot be opened or an entry point is missing.
    bool Load(const std::string& path);
    void Unload();

    bool loaded() const { return handle_ != nullptr; }
    const FilterApi& api() const { return api_; }
    const std::string& path() const { return path_; }
    const std::string& error() const { return error_; }
    // The table as VwGetRtns left it.
    const std::array<void*, kEntryTableSlots>& table() const { return table_; }
    // Slots that VwGetRtns left empty although they carry an entry point; those
    // entries were taken by name instead.
    const std::vector<size_t>& emptySlots() const { return emptySlots_; }
    // An exported name of the library, or null.
    void* Symbol(const char* name) const;

private:
    void* handle_ = nullptr;
    std::string path_;
    std::string error_;
    FilterApi api_;
    std::array<void*, kEntryTableSlots> table_{};
    std::vector<size_t> emptySlots_;
};

// The library a host uses when none is named: LZHFILTER_LIBRARY from the
// environment; else lib/liblzhfilter.so beside the executable's folder (an
// installed lzhview); else the library of this build.
std::string DefaultLibraryPath();
// `chosen` when it is not empty, else DefaultLibraryPath().
std::string ChooseLibraryPath(const std::string& chosen);

}  // namespace lzhhost
