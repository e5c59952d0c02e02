// The two ways the boundary tests reach the entry points: the statically
// linked core, and the built shared library opened by path like a host does.
#pragma once

#include <string>

#include "host/filter_api.h"

namespace lzhtest {

enum class ApiSource { kLinked, kLoaded };

// The entry points of the source. For kLoaded the library (LZH_LIBRARY_PATH)
// is opened once and stays loaded; a library that cannot be opened fails the
// calling test.
const lzhhost::FilterApi& ApiFrom(ApiSource source);
// The library opened by path (dlopen handle).
void* LoadedLibrary();
std::string ApiSourceName(ApiSource source);
// The address of an exported name (any of the 21) as the source provides it.
void* EntryAddress(ApiSource source, const char* name);

}  // namespace lzhtest
