// Writes a data file whole: a temporary file in the same folder, flushed, then renamed over the old one.
#pragma once

#include <cstddef>
#include <string>

// Returns false and leaves any old file untouched when any step fails; errno then tells why. The file keeps the mode of
// the one it replaces; a new file is 0644.
bool WriteFileAtomic(const std::string& path, const void* data, size_t size);

// The same for a file holding secrets: 0600 whether new or replaced, and never readable by others
// while it is written.
bool WriteSecretFileAtomic(const std::string& path, const void* data, size_t size);

// Removes the temporaries that writes cut short (a kill, a power loss) left in folder and its
// subfolders down to depth levels: only regular files of this user named as this writer names them,
// and only those older than minAgeSeconds, so that a write in flight in another process is spared.
// Symbolic links are not followed. Returns the number removed.
int RemoveStaleTemporaries(const std::string& folder, int depth, int minAgeSeconds);

// Why a write failed, for the user (GBK): a full disk or a refused permission in words, else the
// system's own text for err.
const char* WriteFailureReason(int err);
// The user's message for a failed write of path: the file and WriteFailureReason.
std::string WriteFailureText(const std::string& path, int err);

// Reads a whole file; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string& out);
