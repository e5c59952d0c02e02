// The filter's entry points from the statically linked core, as a host holds them
// (for tests, benchmarks and fuzz targets alike).
#pragma once

#include "host/filter_api.h"

namespace lzhtest {
lzhhost::FilterApi LinkedApi();
}
