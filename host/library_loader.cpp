/*
 * Finds the LZH filter library, loads it with dlopen and fills a FilterApi with its entry points.
 * Load asks the library for its table of addresses, looks up by name what the table leaves empty,
 * and sets the typed pointers only once every listed entry has an address. A failed Load leaves
 * nothing loaded and a message in error_. The path functions choose which file to load.
 */
#include "host/library_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>

namespace lzhhost {

namespace {

template <typename Fn>
void Take(Fn& field, void* address) {
    field = reinterpret_cast<Fn>(address);
}

// Empty when the link cannot be read; DefaultLibraryPath then skips the installed location.
std::string ExecutableFolder() {
    char buffer[PATH_MAX];
    // readlink writes no terminating zero, so one byte is kept back for it.
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    buffer[n] = 0;
    return std::filesystem::path(buffer).parent_path().string();
}

}  // namespace

LibraryLoader::~LibraryLoader() { Unload(); }

// The pointers lead into the library's code and are dead after dlclose, so they are cleared with
// the handle; a FilterApi copied out earlier is not. error_ and path_ stay, which lets Load set
// its message and then unload.
void LibraryLoader::Unload() {
    if (handle_ != nullptr) dlclose(handle_);
    handle_ = nullptr;
    api_ = FilterApi{};
    table_.fill(nullptr);
    emptySlots_.clear();
}

void* LibraryLoader::Symbol(const char* name) const {
    return handle_ != nullptr ? dlsym(handle_, name) : nullptr;
}

bool LibraryLoader::Load(const std::string& path) {
    Unload();
    path_ = path;
    error_.clear();
    // RTLD_NOW makes an unresolved function fail here, not at its first call.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char* why = dlerror();
        error_ = "cannot load the filter library " + path + ": " + (why != nullptr ? why : "unknown error");
        return false;
    }
    for (const char* name : kNamedOnly) {
        if (Symbol(name) == nullptr) {
            error_ = path + " does not export " + name + "; it is not the LZH filter library";
            Unload();
            return false;
        }
    }
    Take(api_.getRtns, Symbol("VwGetRtns"));
    api_.getRtns(table_.data(), kEntryTableVersion);

    // Each entry from its slot; a slot left empty falls back to the name.
    void* entries[kEntryTableSlots] = {};
    for (const EntrySlot& entry : kEntrySlots) {
        void* address = table_[entry.slot];
        if (address == nullptr) {
            // Recorded even when the name then serves; a failed Load clears the record again
            // through Unload.
            emptySlots_.push_back(entry.slot);
            address = Symbol(entry.name);
        }
        if (address == nullptr) {
            error_ = path + ": entry point " + entry.name + " is missing (slot " + std::to_string(entry.slot) +
                     " empty and no such name)";
            Unload();
            return false;
        }
        entries[entry.slot] = address;
    }
    // The indexes are the table's slot numbers and must agree with kEntrySlots: a slot it does not
    // list stays null here.
    Take(api_.streamOpen, entries[0]);
    Take(api_.streamSection, entries[1]);
    Take(api_.streamRead, entries[2]);
    Take(api_.streamSeek, entries[3]);
    Take(api_.getInfo, entries[5]);
    Take(api_.getData, entries[6]);
    Take(api_.setData, entries[7]);
    Take(api_.localUp, entries[8]);
    Take(api_.localDown, entries[9]);
    Take(api_.allocProc, entries[10]);
    Take(api_.freeProc, entries[11]);
    Take(api_.setUser, entries[12]);
    Take(api_.setSoRtn, entries[13]);
    Take(api_.streamClose, entries[14]);
    Take(api_.soDummy, entries[17]);
    Take(api_.doSpecial, entries[18]);
    return true;
}

std::string DefaultLibraryPath() {
    // A variable set to nothing counts as unset.
    if (const char* fromEnvironment = std::getenv("LZHFILTER_LIBRARY");
        fromEnvironment != nullptr && *fromEnvironment != 0)
        return fromEnvironment;
    std::string folder = ExecutableFolder();
    if (!folder.empty()) {
        // A program in /opt/x/bin gets /opt/x/lib/liblzhfilter.so.
        std::filesystem::path installed = std::filesystem::path(folder) / ".." / "lib" / "liblzhfilter.so";
        std::error_code ignored;
        if (std::filesystem::exists(installed, ignored)) return installed.lexically_normal().string();
    }
    return LZH_DEFAULT_LIBRARY;
}

std::string ChooseLibraryPath(const std::string& chosen) { return chosen.empty() ? DefaultLibraryPath() : chosen; }

}  // namespace lzhhost
