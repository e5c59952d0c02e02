// Calls from the filter to the host: output routines by id, and the input and
// output streams with the filter's rules for their counts and positions.
#pragma once

#include <cstdint>

#include "filter/filter_context.h"

// Output routines. A routine never installed (null) is taken as SODummy;
// SODummy as the break routine answers 0 (go on).
void HostEmitChar(FilterContext& context, uint32_t character);
void HostEmitSpecial(FilterContext& context, uint32_t special);
int32_t HostEmitBreak(FilterContext& context, uint32_t kind, uint32_t zero);
void HostEmitFieldData(FilterContext& context, const void* value);
void HostBeginFieldDefs(FilterContext& context);
void HostEndFieldDefs(FilterContext& context);
void HostSetSectionType(FilterContext& context, uint32_t type, uint32_t a, uint32_t b);
void HostSetSectionName(FilterContext& context, const char* name);
void HostAbortWithError(FilterContext& context, uint32_t code);
void HostSetSectionValue(FilterContext& context, uint32_t value);
void HostSetTaggedValue(FilterContext& context, uint32_t tag, uint32_t value, uint32_t a, uint32_t b);
void HostDefineField(FilterContext& context, uint32_t width, uint32_t titleId, uint32_t kind);
void HostSetFieldFormat(FilterContext& context, uint32_t a, uint32_t b, uint32_t c);
void HostBeginText(FilterContext& context);

// Read of `count` bytes from `stream`, the delivered cell preset to 0. A count
// delivered above `count` is a failed read: 0 is returned, so no byte beyond
// what was asked is ever used.
uint32_t StreamRead(HostStream* stream, void* buffer, uint32_t count);

// The input stream (context.inputStream) under the tracked position rule:
// reading or seeking leaves the position unknown until the next Tell.
uint32_t InputRead(FilterContext& context, void* buffer, uint32_t count);
void InputSeek(FilterContext& context, uint16_t origin, int32_t offset);
// Tell, then inputPosition = the reported position, or kUnknownPosition on
// failure. Returns inputPosition.
uint32_t InputTell(FilterContext& context);

// Write to context.outputStream; the written cell is preset to 0. Returns the
// count written as the host reports it.
uint32_t OutputWrite(FilterContext& context, const void* buffer, uint32_t count);
