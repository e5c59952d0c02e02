// An input that is not a regular file (a pipe, standard input, a device)
// copied to a temporary file that has no name, so that it can be read at any
// position, by several workers at once, like an archive on disk.
#pragma once

#include <string>

namespace lzhview {

// True when `descriptor` is a regular file, which needs no copy.
bool IsRegularFile(int descriptor);

// Copies everything `source` still holds to a new temporary file in $TMPDIR
// (else /tmp) that is unlinked from the start (O_TMPFILE, else mkstemp and
// unlink at once), and returns its descriptor; -1 with `error` set when the
// copy cannot be made.
int SpoolToTemporaryFile(int source, std::string& error);

}  // namespace lzhview
