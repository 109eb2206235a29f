// Writes a data file whole: a temporary file in the same folder, flushed, then renamed over the old one.
#pragma once

#include <cstddef>
#include <string>

// Returns false and leaves any old file untouched when any step fails. The file keeps the mode of
// the one it replaces; a new file is 0644.
bool WriteFileAtomic(const std::string& path, const void* data, size_t size);

// The same for a file holding secrets: 0600 whether new or replaced, and never readable by others
// while it is written.
bool WriteSecretFileAtomic(const std::string& path, const void* data, size_t size);

// Reads a whole file; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string& out);
