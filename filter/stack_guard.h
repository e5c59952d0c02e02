// The library's handler for a stack frame whose guard value was overwritten.
// The compiler's stack protection calls __stack_chk_fail, which the library
// defines for itself (hidden) so that its own checks reach this policy:
//   QueryRaiseOnStackOverrun() != 0  ->  raise 0xC0000409, no parameters;
//   otherwise                        ->  the standard report, then abort.
#pragma once

[[noreturn]] void HandleStackOverrun();
