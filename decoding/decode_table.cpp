// BuildDecodeTable (the build itself is in decode_table_build.h) and the
// report of a corrupt length list.
#include "decoding/decode_table.h"

#include "decoding/decode_table_build.h"
#include "filter/host_calls.h"

void ReportCorruptTable(FilterContext& context) {
    if (context.tableCorrupt != 0) return;
    context.tableCorrupt = 1;
    HostAbortWithError(context, LZH_ERROR_INVALID_DATA);
}

void BuildDecodeTable(int16_t symbolCount, const uint8_t* lengths, int16_t tableBits, uint16_t* table,
                      FilterContext& context) {
    decode_table_detail::NoEntrySink none;
    BuildDecodeTableWith(symbolCount, lengths, tableBits, table, context, none);
}
