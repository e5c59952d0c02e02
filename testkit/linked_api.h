// The filter's entry points from the statically linked core, as a host holds them.
#pragma once

#include "host/filter_api.h"

namespace lzhtest {
lzhhost::FilterApi LinkedApi();
}
