// BuildDecodeTable: the build of decode_table_build.h with no sink.
#include "decoding/decode_table_build.h"

#include "decoding/decode_table.h"

void BuildDecodeTable(int16_t symbolCount, const uint8_t* lengths, int16_t tableBits, uint16_t* table,
                      FilterContext& context) {
    decode_table_detail::NoEntrySink none;
    BuildDecodeTableWith(symbolCount, lengths, tableBits, table, context, none);
}
