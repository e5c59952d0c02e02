/*
 * Builds the table of entry points a host would hold, filled with the addresses of the filter
 * functions linked into this binary, so that callers reach the filter through the table instead of
 * by name.
 */
#include "testkit/linked_api.h"

namespace lzhtest {

lzhhost::FilterApi LinkedApi() {
    lzhhost::FilterApi api;
    api.getRtns = &VwGetRtns;
    api.getInfo = &VwGetInfo;
    api.allocProc = &VwAllocProc;
    api.freeProc = &VwFreeProc;
    api.getData = &VwGetData;
    api.setData = &VwSetData;
    api.localUp = &VwLocalUp;
    api.localDown = &VwLocalDown;
    api.setUser = &VwSetUser;
    api.setSoRtn = &VwSetSoRtn;
    api.streamOpen = &VwStreamOpen;
    api.streamClose = &VwStreamClose;
    api.streamSection = &VwStreamSection;
    api.streamRead = &VwStreamRead;
    api.doSpecial = &VwDoSpecial;
    api.streamSeek = &VwStreamSeek;
    api.soDummy = &SODummy;
    return api;
}

}  // namespace lzhtest
