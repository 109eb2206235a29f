// Writes a data file whole: a temporary file in the same folder, flushed, then renamed over the old one.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Returns false and leaves any old file untouched when any step fails; errno then tells why. The file keeps the mode of
// the one it replaces; a new file is 0644.
bool WriteFileAtomic(const std::string& path, const void* data, size_t size);

// Several files written whole, flushed to disk together instead of one after another: each goes to
// a temporary beside it whose writing is only started; Commit waits until all are on disk, then
// renames each into place and syncs the folders, so a file is either its old content or its new
// one, whole. The temporaries of a batch that is not committed are removed.
class CAtomicFileBatch {
 public:
  CAtomicFileBatch() = default;
  CAtomicFileBatch(const CAtomicFileBatch&) = delete;
  CAtomicFileBatch& operator=(const CAtomicFileBatch&) = delete;
  ~CAtomicFileBatch() { Discard(); }

  // False, errno telling why and nothing left beside path, when the temporary cannot be written.
  bool Add(const std::string& path, const void* data, size_t size);
  // False, errno telling why, when the sync or a rename fails: the files renamed before stay, the
  // other temporaries are removed. The batch is empty afterwards either way.
  bool Commit();
  void Discard();
  bool Empty() const { return pending_.empty(); }

 private:
  struct Pending {
    std::string temp, path;
  };
  std::vector<Pending> pending_;
};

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
