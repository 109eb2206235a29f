/*
 * Holds the formulas of former.idx (records) and former.con (images) in memory, with sources and
 * notes as separate text files. LoadFormerStore checks the images and moves them to base 0. A
 * change is made on a copy of records_ and handed to Commit, which writes the files before the
 * copy takes the place of records_, so a failed write leaves memory as it was. Between BeginBatch
 * and EndBatch the copy is taken at once and the files are written at the end. GetFormerImage
 * gives out shared constant images that outlive a replaced record.
 */
#include "formula/store.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "formula/analysis.h"
#include "formula/store_journal.h"
#include "platform/afx/atomic_file.h"
#include "platform/afx/path.h"

namespace {

constexpr int kPosition = 330;
constexpr uint8_t kScrambleKey = 0x5A;
constexpr int kMaxRecords = 32767;  // the in-memory count is 16-bit
constexpr const char kJournal[] = "former.jnl";

// The 9-byte name field for a name: NUL-padded, cut at 8 bytes.
void NameField(std::string_view name, char field[9]) {
  std::memset(field, 0, 9);
  std::memcpy(field, name.data(), std::min<size_t>(name.size(), 8));
}

std::string FieldText(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }

// Sets the address of every empty table to null, as a freshly compiled image has it.
void NormalizeEmptyTables(FormerImage& img) {
  ST_FormerBody h = img.Header();
  if (h.nArgs == 0) h.dwArgs = 0;
  if (h.nPool == 0) h.dwPool = 0;
  if (h.nAttrs == 0) h.dwAttrs = 0;
  if (h.nStmts == 0) h.dwStmts = 0;
  std::memcpy(img.block.data(), &h, sizeof h);
}

}  // namespace

CFormerStore::CFormerStore(std::string appDir) : dir_(std::move(appDir)) {
  if (!dir_.empty() && dir_.back() != '/' && dir_.back() != '\\') dir_ += '/';
}

void CFormerStore::Fail(int level, int place, const char* text) {
  lastError_ = text;
  FormerErrorLog(level, kPosition, place, text);
}

// The pointer leads into records_ and is no longer valid once a commit or a reload replaces the
// entries.
const ST_FormerIdx* CFormerStore::Record(int index) const {
  return index >= 0 && index < Count() ? &records_[size_t(index)].idx : nullptr;
}

int CFormerStore::FindFormer(std::string_view name) const {
  char key[9];
  NameField(name.substr(0, std::min<size_t>(name.size(), 9)), key);
  // A longer name matches nothing, rather than the record that shares its first 8 bytes.
  if (name.size() > 8) return -1;
  for (int i = 0; i < Count(); ++i)
    if (std::memcmp(records_[size_t(i)].idx.szName, key, 9) == 0) return i;
  return -1;
}

std::shared_ptr<const FormerImage> CFormerStore::GetFormerImage(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  const Entry& e = records_[size_t(index)];
  // A live image, set by SaveFormer for a system formula, goes before the stored one.
  if (e.live) return e.live;
  if ((e.idx.nFlags & FORMER_FLAG_BUILTIN) || !e.sound) return nullptr;
  return e.shared;
}

void CFormerStore::ShareImages(Entries& entries) {
  for (Entry& e : entries) {
    if (!e.sound || (e.idx.nFlags & FORMER_FLAG_BUILTIN)) {
      e.shared.reset();
    } else if (!e.shared || e.shared->block != e.stored.block) {
      // A new copy is made just when the bytes differ, so an unchanged formula keeps its pointer
      // across commits, and a reader of the old image keeps that one alive.
      e.shared = std::make_shared<const FormerImage>(e.stored);
    }
  }
}

int CFormerStore::FixSysTechObjCnt(int profileValue) {
  // Zero, a negative value or one above the record count gives the full count: with 80 records, 50
  // stays 50 and 90 becomes 80.
  sysCount_ = (profileValue <= 0 || profileValue > Count()) ? Count() : profileValue;
  return sysCount_;
}

CFormerStore::StoreFiles CFormerStore::Files() const {
  const std::filesystem::path con = ResolvePath(dir_ + "former.con"), idx = ResolvePath(dir_ + "former.idx");
  const std::string folder = con.parent_path().string();
  return {folder.empty() ? "." : folder, con.filename().string(), idx.filename().string()};
}

bool CFormerStore::LoadFormerStore() {
  if (loaded_) return true;
  const StoreFiles files = Files();
  // Recovery comes before the first read, so that the two files read below belong together; its
  // failure is logged and the load goes on.
  if (!RecoverFilesTogether(files.folder, kJournal, {files.con, files.idx})) Fail(200, 575, "former.jnl中的修改未能完成");
  std::string idx;
  if (!ReadWholeFile(ResolvePath(dir_ + "former.idx"), idx)) {
    Fail(200, 580, "打开文件former.idx失败!");
    return false;
  }
  size_t count = idx.size() / sizeof(ST_FormerIdx);
  if (count == 0) {
    Fail(200, 590, "former.idx空!");
    return false;
  }
  if (idx.size() % sizeof(ST_FormerIdx) != 0) Fail(200, 591, "former.idx长度不是记录长度的整数倍");
  if (count > size_t(kMaxRecords)) {
    Fail(200, 592, "former.idx记录太多");
    count = kMaxRecords;
  }
  // Set before former.con is read: without that file the records still load, but GetFormerImage
  // has no stored image for them.
  loaded_ = true;
  records_.assign(count, Entry{});
  for (size_t i = 0; i < count; ++i) {
    ST_FormerIdx& r = records_[i].idx;
    std::memcpy(&r, idx.data() + i * sizeof r, sizeof r);
    r.szName[8] = '\0';
    r.szDesc[20] = '\0';
    r.dwLive = 0;
  }
  con_.clear();
  if (!ReadWholeFile(ResolvePath(dir_ + "former.con"), con_)) {
    Fail(200, 600, "打开文件former.con失败!");
    con_.clear();
    return true;
  }
  // Each image must lie inside former.con after the one before and be sound where it lies; any other
  // is kept as it was read but never run.
  uint64_t end = 0;
  int damaged = 0;
  for (Entry& e : records_) {
    if (e.idx.nFlags & FORMER_FLAG_BUILTIN) continue;
    // The sum is made in 64 bits so that it cannot wrap: 0xFFFFFFF0 + 0x20 is 0x100000010 and not
    // 0x10.
    uint64_t from = e.idx.dwOffset, to = from + e.idx.dwLength;
    if (from < end || to > con_.size()) {
      ++damaged;
      if (from < con_.size()) e.stored.block.assign(con_.begin() + long(from), con_.begin() + long(std::min<uint64_t>(to, con_.size())));
      continue;
    }
    end = to;
    e.stored.block.assign(con_.begin() + long(from), con_.begin() + long(to));
    e.sound = CheckFormerImage(e.stored.block.data(), e.stored.block.size(), e.idx.dwBase);
    if (!e.sound) {
      ++damaged;
      continue;
    }
    // Unsigned arithmetic wraps, so adding 0 - dwBase subtracts the base: with base 0x100, address
    // 0x180 becomes 0x80. The check comes first, so addresses are moved just in an image found
    // sound.
    RelocateFormerImage(e.stored.block.data(), e.stored.block.size(), 0u - e.idx.dwBase);
    NormalizeEmptyTables(e.stored);
  }
  ShareImages(records_);
  if (damaged) {
    char text[64];
    std::snprintf(text, sizeof text, "former.con中%d个公式已损坏", damaged);
    Fail(200, 610, text);
  }
  return true;
}

bool CFormerStore::CheckName(const Entries& entries, std::string_view name, int self) {
  // The name becomes a file name in SourcePath and NotesPath, where a backslash separates folders.
  if (name.empty() || name.size() > 8 || !IsSafeFileName(name) || name.find('\\') != std::string_view::npos) {
    Fail(200, 310, "公式名称不能用作文件名");
    return false;
  }
  char key[9];
  NameField(name, key);
  for (size_t i = 0; i < entries.size(); ++i) {
    // self leaves out the record being renamed; -1 leaves out none.
    if (int(i) != self && std::memcmp(entries[i].idx.szName, key, 9) == 0) {
      Fail(100, 300, "指标ID重复");
      return false;
    }
  }
  return true;
}

int CFormerStore::ReserveFormerSpace(Entries& entries, size_t length, int index, std::string_view name) {
  // An existing record gets a new zeroed block and no name check here; StoreFormerImage has dealt
  // with the name already.
  if (index >= 0) {
    entries[size_t(index)].stored.block.assign(length, 0);
    entries[size_t(index)].idx.dwLength = uint32_t(length);
    return index;
  }
  if (!CheckName(entries, name, -1)) return -1;
  if (entries.size() >= size_t(kMaxRecords)) {
    Fail(200, 320, "公式太多");
    return -1;
  }
  Entry e;
  e.idx.dwLength = uint32_t(length);
  e.stored.block.assign(length, 0);
  entries.push_back(std::move(e));
  return int(entries.size() - 1);
}

// Replaces former.con and former.idx as one change; a failure leaves the old store on disk and in
// memory, and a writer killed on the way leaves a journal that the next load finishes or undoes.
bool CFormerStore::WriteFiles(const std::string& con, const std::string& idx) {
  std::error_code ec;
  std::filesystem::create_directories(dir_, ec);
  const StoreFiles files = Files();
  const int failed = ReplaceFilesTogether(files.folder, kJournal, {{files.con, con}, {files.idx, idx}});
  // The result is the place in the list of the file that failed; a value other than 0 and 1 counts
  // as success.
  if (failed == 0) {
    Fail(200, 550, "打开文件former.con失败!");
    return false;
  }
  if (failed == 1) {
    Fail(200, 540, "打开文件former.idx失败!");
    return false;
  }
  return true;
}

void CFormerStore::BeginBatch() {
  batch_ = true;
  batchDirty_ = false;
}

bool CFormerStore::EndBatch() {
  batch_ = false;
  std::vector<std::string> newTexts = std::move(batchNewTexts_);
  batchNewTexts_.clear();
  bool textsWritten = true;
  // The texts go to disk before former.con and former.idx, and if they fail those two are not
  // written, so the index does not come to name a formula whose source was lost.
  if (!batchTexts_.Empty() && !batchTexts_.Commit()) {
    textsWritten = false;
    const std::string text = WriteFailureText(dir_ + "former", errno);
    Fail(200, 620, text.c_str());
    if (onWriteFailed) onWriteFailed(text);
  }
  if (textsWritten && !batchDirty_) return true;
  bool stored = !batchDirty_;
  if (batchDirty_ && textsWritten) {
    std::string con, idx;
    BuildFiles(records_, &con, &idx);
    stored = WriteFiles(con, idx);
    if (stored) con_ = std::move(con);
  }
  batchDirty_ = false;
  if (stored && textsWritten) return true;
  // What the files still hold is the store; the texts of formulas it does not hold go.
  std::error_code ec;
  for (const std::string& path : newTexts) std::filesystem::remove(path, ec);
  // Commit may already have put the batch's changes into records_, leaving memory ahead of the
  // files. loaded_ has to be cleared too, or LoadFormerStore would return at once.
  records_.clear();
  con_.clear();
  loaded_ = false;
  LoadFormerStore();
  return false;
}

void CFormerStore::BuildFiles(Entries& next, std::string* conOut, std::string* idxOut) {
  std::string con, idx;
  for (Entry& e : next) {
    if (e.idx.nFlags & FORMER_FLAG_BUILTIN) continue;
    const uint32_t offset = uint32_t(con.size());
    // Works on a copy, so that the image in memory stays at base 0. Images are packed without
    // gaps: after a first one of 100 bytes the next gets offset and base 100. A damaged one is
    // written as it is, with its base unchanged.
    std::vector<uint8_t> bytes = e.stored.block;
    if (e.sound) {
      RelocateFormerImage(bytes.data(), bytes.size(), offset);
      e.idx.dwBase = offset;
    }
    e.idx.dwOffset = offset;
    e.idx.dwLength = uint32_t(bytes.size());
    con.append(bytes.begin(), bytes.end());
  }
  for (const Entry& e : next) {
    ST_FormerIdx r = e.idx;
    r.dwLive = 0;
    idx.append(reinterpret_cast<const char*>(&r), sizeof r);
  }
  *conOut = std::move(con);
  *idxOut = std::move(idx);
}

bool CFormerStore::Commit(Entries& next) {
  // Within a batch the files and the records' places in them are made once, by EndBatch.
  if (batch_) {
    batchDirty_ = true;
  } else {
    std::string con, idx;
    BuildFiles(next, &con, &idx);
    if (!WriteFiles(con, idx)) return false;
    con_ = std::move(con);
  }
  ShareImages(next);
  // next is moved away, so a caller must not read its copy after a successful commit.
  records_ = std::move(next);
  loaded_ = true;
  return true;
}

std::string CFormerStore::SourcePath(std::string_view name) const {
  return ResolvePath(dir_ + "former\\" + std::string(name) + ".sr");
}

std::string CFormerStore::NotesPath(std::string_view name) const {
  return ResolvePath(dir_ + "former\\" + std::string(name) + ".exp");
}

std::string CFormerStore::NotesTitle(std::string_view name) { return std::string(name) + " 指标用法注释"; }

bool CFormerStore::ReadFormerText(const std::string& path, std::string* out, bool scrambled) {
  std::string text;
  if (!ReadWholeFile(path, text)) return false;
  // The same XOR scrambles and restores: 0x41 is stored as 0x1B, and 0x1B gives 0x41 again.
  if (scrambled)
    for (char& c : text) c = char(c ^ kScrambleKey);
  *out = std::move(text);
  return true;
}

void CFormerStore::WriteFormerText(const std::string& path, const std::string& bytes, bool scrambled) {
  std::string out = bytes;
  if (scrambled)
    for (char& c : out) c = char(c ^ kScrambleKey);
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  if (batch_) {
    // Asked before the text is staged, so that EndBatch can remove the files the batch itself
    // created when it fails.
    const bool existed = std::filesystem::exists(path, ec);
    if (batchTexts_.Add(path, out.data(), out.size())) {
      if (!existed) batchNewTexts_.push_back(path);
      return;
    }
  } else if (WriteFileAtomic(path, out.data(), out.size())) {
    return;
  }
  const std::string text = WriteFailureText(path, errno);
  Fail(200, 620, text.c_str());
  if (onWriteFailed) onWriteFailed(text);
}

void CFormerStore::DropOldTexts(const std::string& from, const std::string& to) {
  if (!IsSafeFileName(from)) return;
  std::error_code ec;
  // The source already exists under the new name and the old one can go; the notes have no copy
  // yet and are renamed.
  std::filesystem::remove(SourcePath(from), ec);
  std::filesystem::rename(NotesPath(from), NotesPath(to), ec);
}

bool CFormerStore::CopySource(const std::string& from, const std::string& to) {
  std::string bytes;
  // The bytes are copied as they lie on disk, scrambled or not. False also covers a formula
  // without a source file, for which SaveFormer turns to MoveTexts.
  if (!IsSafeFileName(from) || !ReadWholeFile(SourcePath(from), bytes)) return false;
  if (WriteFileAtomic(SourcePath(to), bytes.data(), bytes.size())) return true;
  Fail(50, 960, "公式源文件改名失败!");
  return false;
}

void CFormerStore::MoveTexts(const std::string& from, const std::string& to) {
  // The old name comes from former.idx: one that would lead out of the folder names no text of ours.
  if (!IsSafeFileName(from)) return;
  std::error_code ec;
  if (std::filesystem::exists(SourcePath(from), ec)) {
    std::filesystem::rename(SourcePath(from), SourcePath(to), ec);
    if (ec) Fail(50, 960, "公式源文件改名失败!");
  }
  std::filesystem::rename(NotesPath(from), NotesPath(to), ec);
}

int CFormerStore::StoreFormerImage(const FormerEdit& edit, const FormerImage& image) {
  Entries next = records_;
  std::string oldName;
  if (edit.record >= 0) {
    if (edit.record >= int(next.size())) return -1;
    oldName = FieldText(next[size_t(edit.record)].idx.szName, 9);
    // A record that keeps its name needs no check, so an old name that would now be refused can
    // still be saved.
    if (oldName != edit.name && !CheckName(next, edit.name, edit.record)) return -1;
  } else if (!CheckName(next, edit.name, -1)) {
    return -1;
  }
  int i = ReserveFormerSpace(next, image.block.size(), edit.record, edit.name);
  if (i < 0) return -1;
  // Taken after ReserveFormerSpace, whose push_back may move the entries.
  Entry& e = next[size_t(i)];
  e.idx.nKind = edit.kind;
  NameField(edit.name, e.idx.szName);
  e.idx.nFlags = edit.protect ? FORMER_FLAG_PROTECTED : 0;
  std::memset(e.idx.szDesc, 0, sizeof e.idx.szDesc);
  std::memcpy(e.idx.szDesc, edit.description.data(), std::min<size_t>(edit.description.size(), 20));
  e.stored = image;
  e.sound = true;
  e.live.reset();
  // The source goes first, so that a stored image always has its source beside it; a failed commit
  // puts back what the file held.
  const std::string source = SourcePath(edit.name);
  std::string before;
  // Read before it is overwritten, as the copy to put back.
  const bool existed = ReadWholeFile(source, before);
  WriteFormerText(source, edit.source, edit.protect);
  if (!Commit(next)) {
    std::error_code ec;
    if (existed) WriteFileAtomic(source, before.data(), before.size());
    else std::filesystem::remove(source, ec);
    return -1;
  }
  // The old name's texts go after the commit; until then the old record may still need them.
  if (!oldName.empty() && oldName != edit.name) DropOldTexts(oldName, edit.name);
  return i;
}

bool CFormerStore::WriteParamBlock(int index, const ST_FormerBody& header) {
  if (index < 0 || index >= Count() || !records_[size_t(index)].sound) return false;
  Entries next = records_;
  // Replaces the front of the header, through the byte at FORMER_PARAM_BLOCK; the trees and tables
  // behind it are untouched.
  std::memcpy(next[size_t(index)].stored.block.data(), &header, FORMER_PARAM_BLOCK + 1);
  return Commit(next);
}

bool CFormerStore::WriteFormerParamBlock(int index, const ST_FormerBody& header) {
  if (!WriteParamBlock(index, header)) return false;
  if (onFormulaChanged) onFormulaChanged(FieldText(records_[size_t(index)].idx.szName, 9));
  return true;
}

// With a changed source the formula is compiled and stored; with an unchanged one just the header
// bytes and record fields are patched. The return value is the compile result,
// FORMER_SAVE_HEADER_ONLY, or FORMER_SAVE_FILE_ERROR when the name was refused or the store could
// not be written.
int CFormerStore::SaveFormer(FormerEdit& edit, int how) {
  lastError_.clear();
  int result;
  if (how != FORMER_SOURCE_UNCHANGED) {
    edit.compiled = CompileFormer(edit.header, edit.source, edit.kind);
    result = edit.compiled.result;
    if (result == 0) {
      // A system formula keeps its record and stored trees: its parameters go to the file if they
      // differ, and the new image lives in memory until the store is reloaded.
      if (IsSystemFormula(edit.record)) {
        const Entry& e = records_[size_t(edit.record)];
        if (e.sound && std::memcmp(e.stored.block.data(), edit.compiled.image.block.data(), FORMER_PARAM_BLOCK + 1) != 0 &&
            !WriteParamBlock(edit.record, edit.compiled.image.Header()))
          return FORMER_SAVE_FILE_ERROR;
        // Goes through records_ again, because WriteParamBlock may have replaced the entries that
        // e refers to.
        records_[size_t(edit.record)].live = std::make_shared<FormerImage>(edit.compiled.image);
      } else if (StoreFormerImage(edit, edit.compiled.image) < 0) {
        return FORMER_SAVE_FILE_ERROR;
      }
      if (how != FORMER_FROM_IMPORT && onFormulaChanged) onFormulaChanged(edit.name);
    }
  } else {
    result = FORMER_SAVE_HEADER_ONLY;
    if (edit.record >= 0 && edit.record < Count() && !IsSystemFormula(edit.record)) {
      Entries next = records_;
      Entry& e = next[size_t(edit.record)];
      const std::string oldName = FieldText(e.idx.szName, 9);
      const uint8_t* newHeader = reinterpret_cast<const uint8_t*>(&edit.header);
      bool write = false;
      if (e.sound && std::memcmp(e.stored.block.data(), newHeader, FORMER_PARAM_BLOCK) != 0) {
        std::memcpy(e.stored.block.data(), newHeader, FORMER_PARAM_BLOCK);
        write = true;
      }
      const bool renamed = oldName != edit.name;
      if (renamed || e.idx.nKind != edit.kind) {
        if (renamed && !CheckName(next, edit.name, edit.record)) return FORMER_SAVE_FILE_ERROR;
        NameField(edit.name, e.idx.szName);
        e.idx.nKind = edit.kind;
        e.idx.nFlags = uint8_t((e.idx.nFlags & ~FORMER_FLAG_PROTECTED) | (edit.protect ? FORMER_FLAG_PROTECTED : 0));
        std::memset(e.idx.szDesc, 0, sizeof e.idx.szDesc);
        std::memcpy(e.idx.szDesc, edit.description.data(), std::min<size_t>(edit.description.size(), 20));
        write = true;
      }
      // The byte at FORMER_PARAM_BLOCK is in neither comparison, so the stored one stays as it is.
      const size_t shown = FORMER_PARAM_BLOCK + 1;
      if (e.sound && std::memcmp(e.stored.block.data() + shown, newHeader + shown, FORMER_DISPLAY_HEADER - shown) != 0) {
        std::memcpy(e.stored.block.data() + shown, newHeader + shown, FORMER_DISPLAY_HEADER - shown);
        write = true;
      }
      // A renamed formula's source is copied to its new name before the record changes.
      const bool copied = renamed && CopySource(oldName, edit.name);
      if (write && !Commit(next)) {
        std::error_code ec;
        // The old source has not been touched yet, so the record still on disk keeps its text once
        // the copy is gone.
        if (copied) std::filesystem::remove(SourcePath(edit.name), ec);
        return FORMER_SAVE_FILE_ERROR;
      }
      if (copied) DropOldTexts(oldName, edit.name);
      else if (renamed) MoveTexts(oldName, edit.name);
      if (write && how != FORMER_FROM_IMPORT && onFormulaChanged) onFormulaChanged(edit.name);
    }
  }
  // Reached also after a failed compile, so changed notes are written even when the formula itself
  // is not stored.
  if (edit.notes != edit.notesLoaded && IsSafeFileName(edit.name)) {
    WriteFormerText(NotesPath(edit.name), edit.notes, false);
    edit.notesLoaded = edit.notes;
  }
  return result;
}
