// The formula store: former.idx (one 48-byte record per formula), former.con (the images) and the
// source and notes files in former/.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formula/compiler.h"
#include "formula/image.h"
#include "platform/afx/atomic_file.h"

#pragma pack(push, 1)
struct ST_FormerIdx {
  uint8_t nKind;
  uint8_t nFlags;
  char szName[9];
  char szDesc[21];
  uint32_t dwOffset;
  uint32_t dwLength;
  uint32_t dwBase;  // the base the stored image's addresses were written at
  uint32_t dwLive;  // 0 in the file; the live image is held beside the record
};
static_assert(sizeof(ST_FormerIdx) == 48);
#pragma pack(pop)

constexpr uint8_t FORMER_FLAG_PROTECTED = 0x01;  // source stored scrambled
constexpr uint8_t FORMER_FLAG_BUILTIN = 0x02;    // no stored image
constexpr uint8_t FORMER_FLAG_LOCKED = 0x04;     // not editable

// Result codes of SaveFormer (besides a failed compilation's own result).
constexpr int FORMER_SAVE_COMPILED = 0;
constexpr int FORMER_SAVE_FILE_ERROR = 50;
constexpr int FORMER_SAVE_HEADER_ONLY = 100;
// The how argument of SaveFormer.
constexpr int FORMER_SOURCE_CHANGED = 0;
constexpr int FORMER_SOURCE_UNCHANGED = 100;
constexpr int FORMER_FROM_IMPORT = 888;

// What the formula editor (or the import) hands the store to save.
struct FormerEdit {
  int record = -1;  // the formula being changed, -1 for a new one
  uint8_t kind = 30;
  std::string name;         // at most 8 bytes
  std::string description;  // at most 20 bytes
  bool protect = false;     // "加密"
  ST_FormerBody header{};   // parameters and display attributes
  std::string source;
  std::string notes;
  std::string notesLoaded;
  FormerCompileResult compiled;  // filled by SaveFormer's compilation
};

class CFormerStore {
 public:
  // appDir: the application directory; the store's files live in it and in its former/ folder.
  explicit CFormerStore(std::string appDir);

  // Loads the index and the images once; false when there is no index (the store is then empty).
  bool LoadFormerStore();
  int Count() const { return int(records_.size()); }
  const ST_FormerIdx* Record(int index) const;
  // The first record whose name equals the given one in its first 9 bytes, -1 when absent.
  int FindFormer(std::string_view name) const;
  // The image to run: the live image, else the stored one; null when built in, absent or damaged.
  // A holder keeps the image it took alive across later saves; onFormulaChanged tells it to take
  // the new one.
  std::shared_ptr<const FormerImage> GetFormerImage(int index) const;

  // The number of system formulas at the start of the index: the profile's SysTechObjCnt, or the
  // record count when that is 0, negative or too large (the caller writes the fixed value back).
  int FixSysTechObjCnt(int profileValue);
  bool IsSystemFormula(int index) const { return index >= 0 && index < sysCount_; }

  // Compiles (unless how says the source is unchanged) and stores the editor's formula; returns 0, 100,
  // 50 or the failed compilation's result.
  int SaveFormer(FormerEdit& edit, int how);
  // Stores a compiled image under the editor's record (or a new one); the record's index or -1.
  int StoreFormerImage(const FormerEdit& edit, const FormerImage& image);
  // Writes the first 253 bytes of header (parameters and shown-line limit) over the stored image and
  // tells onFormulaChanged.
  bool WriteFormerParamBlock(int index, const ST_FormerBody& header);

  // Between the two, saves change the store in memory only; EndBatch writes the formulas' texts with
  // one flush to disk, then both store files once (false, and the store as the files hold it, with
  // none of the batch's new texts, when either fails). The import stores its blocks so.
  void BeginBatch();
  bool EndBatch();

  std::string SourcePath(std::string_view name) const;
  std::string NotesPath(std::string_view name) const;
  // Reads a whole text file, unscrambled when asked; false (out unchanged) when it cannot be read.
  static bool ReadFormerText(const std::string& path, std::string* out, bool scrambled);
  // "<name> 指标用法注释", the title of the usage notes' window.
  static std::string NotesTitle(std::string_view name);

  // Called with a formula's name after its image or header was stored or replaced (not during an import).
  std::function<void(const std::string&)> onFormulaChanged;
  // Told the user's message when a formula's text or notes could not be written.
  std::function<void(const std::string&)> onWriteFailed;
  // Why the last operation failed, for the editor to show.
  const std::string& LastError() const { return lastError_; }

 private:
  struct Entry {
    ST_FormerIdx idx{};
    FormerImage stored;  // sound: relocated to base 0; damaged: the bytes as read
    bool sound = false;
    std::shared_ptr<const FormerImage> live;
    std::shared_ptr<const FormerImage> shared;  // what GetFormerImage hands out of stored
  };
  using Entries = std::vector<Entry>;
  // The folder of former.con and former.idx and their names in it, as they exist.
  struct StoreFiles {
    std::string folder, con, idx;
  };
  StoreFiles Files() const;

  int ReserveFormerSpace(Entries& entries, size_t length, int index, std::string_view name);
  // former.con and former.idx of next, each record placed in the new former.con.
  static void BuildFiles(Entries& next, std::string* con, std::string* idx);
  bool Commit(Entries& next);
  bool WriteFiles(const std::string& con, const std::string& idx);
  // Gives every sound entry a shared copy of its stored image, a new one where the bytes changed.
  static void ShareImages(Entries& entries);
  bool CheckName(const Entries& entries, std::string_view name, int self);
  void Fail(int level, int place, const char* text);
  // Tells a text that cannot be written through Fail and onWriteFailed; within a batch the text
  // waits for EndBatch.
  void WriteFormerText(const std::string& path, const std::string& bytes, bool scrambled);
  void MoveTexts(const std::string& from, const std::string& to);
  // After a rename whose new source is written: the old source goes, the notes move.
  void DropOldTexts(const std::string& from, const std::string& to);
  // Writes the source of from under the name to; false when there is none or it failed.
  bool CopySource(const std::string& from, const std::string& to);
  bool WriteParamBlock(int index, const ST_FormerBody& header);

  std::string dir_;
  bool loaded_ = false;
  Entries records_;
  std::string con_;  // former.con as last read or written
  int sysCount_ = 0;
  std::string lastError_;
  bool batch_ = false, batchDirty_ = false;
  CAtomicFileBatch batchTexts_;
  std::vector<std::string> batchNewTexts_;  // texts of the batch that had no file before it
};
