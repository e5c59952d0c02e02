// The filter's entry points as a host holds them: typed function pointers,
// filled by the library loader (or, in unit tests, from the linked code).
#pragma once

#include "lzhfilter/host_interface.h"

namespace lzhhost {

struct FilterApi {
    decltype(&VwGetRtns) getRtns = nullptr;
    decltype(&VwGetInfo) getInfo = nullptr;
    decltype(&VwAllocProc) allocProc = nullptr;
    decltype(&VwFreeProc) freeProc = nullptr;
    decltype(&VwGetData) getData = nullptr;
    decltype(&VwSetData) setData = nullptr;
    decltype(&VwLocalUp) localUp = nullptr;
    decltype(&VwLocalDown) localDown = nullptr;
    decltype(&VwSetUser) setUser = nullptr;
    decltype(&VwSetSoRtn) setSoRtn = nullptr;
    decltype(&VwStreamOpen) streamOpen = nullptr;
    decltype(&VwStreamClose) streamClose = nullptr;
    decltype(&VwStreamSection) streamSection = nullptr;
    decltype(&VwStreamRead) streamRead = nullptr;
    decltype(&VwDoSpecial) doSpecial = nullptr;
    decltype(&VwStreamSeek) streamSeek = nullptr;
    decltype(&SODummy) soDummy = nullptr;
};

}  // namespace lzhhost
