/*
 * Drives the formula store through real files in a temporary folder and checks what a second
 * store, loaded from the same folder, finds there. The fixture supplies edits, raw file reads and
 * a text log of reported errors. Expected images come from compiling the same edit directly, so
 * stored bytes are compared with a result the store had no part in. The kill test forks a writer
 * and relies on the interposed C calls, which pass straight through until a child sets the step to
 * stop at. The last test checks the category table and touches no files.
 */
#include "formula/store.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>

#include "formula/analysis.h"
#include "formula/categories.h"
#include "platform/afx/atomic_file.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

// A writer child stops itself as kill -9 would at its g_killAtStep-th file-system call (counted
// once the test sets it): these calls of the test program stand in front of the C library's, so
// the store is stopped between any two of its steps, and a write half done, without a seam in it.
namespace {

// 0 leaves the interposed calls as plain pass-throughs. A forked child alone sets it, so the test
// process is never stopped.
int g_killAtStep = 0;
// Stays 0 in the parent, so a forked child starts its count from 0.
int g_fileSystemCalls = 0;

// Runs before the real call, so a stop at step k means call k never happened. With no step set,
// the && ends early and nothing is counted.
void CountFileSystemCall() {
  if (g_killAtStep > 0 && ++g_fileSystemCalls == g_killAtStep) ::raise(SIGKILL);
}

// RTLD_NEXT looks past this program's own definition to the next one in load order. A plain lookup
// would find the wrapper again and recurse.
template <typename F>
F Real(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" ssize_t write(int fd, const void* buf, size_t n) {
  static const auto real = Real<ssize_t (*)(int, const void*, size_t)>("write");
  // Looks one step ahead, because a stop here must come after part of the data is out: 100 bytes
  // leave 50 in the file. A one-byte write has no half and falls through to the counter, which
  // stops before writing it.
  if (g_killAtStep > 0 && g_fileSystemCalls + 1 == g_killAtStep && n > 1) {
    real(fd, buf, n / 2);
    ::raise(SIGKILL);
  }
  CountFileSystemCall();
  return real(fd, buf, n);
}

extern "C" int fsync(int fd) {
  static const auto real = Real<int (*)(int)>("fsync");
  CountFileSystemCall();
  return real(fd);
}

// noexcept matches the C library's declaration of rename, as for link and unlink below. write and
// fsync are declared without it, and a mismatch would not compile.
extern "C" int rename(const char* from, const char* to) noexcept {
  static const auto real = Real<int (*)(const char*, const char*)>("rename");
  CountFileSystemCall();
  return real(from, to);
}

extern "C" int link(const char* from, const char* to) noexcept {
  static const auto real = Real<int (*)(const char*, const char*)>("link");
  CountFileSystemCall();
  return real(from, to);
}

extern "C" int unlink(const char* path) noexcept {
  static const auto real = Real<int (*)(const char*)>("unlink");
  CountFileSystemCall();
  return real(path);
}

namespace {

// Turns each reported error into one line "level,position/place text", so tests can compare the
// log as a whole string.
class FormerStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetFormerErrorLog([this](int level, int position, int place, const char* text) {
      log_ += std::to_string(level) + "," + std::to_string(position) + "/" + std::to_string(place) + " " +
              (text ? text : "") + "\n";
    });
  }
  // The callback holds this fixture's address, so it must be gone before the fixture is destroyed.
  void TearDown() override { SetFormerErrorLog(nullptr); }

  // Builds an edit of kind 14 with one parameter N, range 1 to 100, value 5. Record -1 asks for a
  // new formula, 0 or more changes that record. The body is reset first, since a reset after
  // filling in N would undo it.
  FormerEdit Edit(const std::string& name, const std::string& source, int record = -1) {
    FormerEdit e;
    e.record = record;
    e.kind = 14;
    e.name = name;
    e.description = name + " desc";
    ResetFormerBody(&e.header);
    std::strcpy(e.header.aParams[0].szName, "N");
    e.header.aParams[0].fMin = 1;
    e.header.aParams[0].fMax = 100;
    e.header.aParams[0].fDefault = e.header.aParams[0].fValue = 5;
    e.source = source;
    return e;
  }

  // The result of the read is dropped: a caller gets a string and no sign of failure. Tests for a
  // file's absence therefore use fs::exists.
  std::string Read(const std::string& file) {
    std::string s;
    ReadWholeFile((dir_ / file).string(), s);
    return s;
  }

  // A fresh store over the same folder, as after a restart.
  std::unique_ptr<CFormerStore> Reload() {
    // Expects the load to succeed, so it fits only a folder that already has a filled index.
    auto s = std::make_unique<CFormerStore>(dir_.string());
    EXPECT_TRUE(s->LoadFormerStore());
    return s;
  }

  // Must stay ahead of dir_, which is a reference into it and is initialised in declaration order.
  TempDir temp_{"shuohe_former_"};
  const fs::path& dir_ = temp_.Path();
  std::string log_;
};

// Compiles outside the store, giving the dump a stored image has to match.
std::string Compiled(const FormerEdit& e) { return DumpFormerImage(CompileFormer(e.header, e.source, e.kind).image); }

TEST_F(FormerStoreTest, RoundTripThroughRestartsWithGrowingAndShrinkingSources) {
  CFormerStore store(dir_.string());
  // An empty folder loads as false and logs one line. It is the whole log expected at the end, so
  // the later loads must log nothing.
  EXPECT_FALSE(store.LoadFormerStore());
  std::vector<FormerEdit> edits = {Edit("MA", "MA1:MA(C,N);"), Edit("VOL", "V,VOLSTICK;MA(V,N);"),
                                   Edit("KDJ", "K:SMA(C,3,1);D:SMA(K,3,1);J:3*K-2*D;")};
  std::vector<std::string> changed;
  store.onFormulaChanged = [&](const std::string& n) { changed.push_back(n); };
  for (FormerEdit& e : edits) ASSERT_EQ(store.SaveFormer(e, FORMER_SOURCE_CHANGED), 0) << e.compiled.text;
  EXPECT_EQ(changed, (std::vector<std::string>{"MA", "VOL", "KDJ"}));

  // The first text is longer than the one it replaces and the second is shorter, so the images
  // behind record 0 have to move both ways.
  const char* sources[] = {"MA1:MA(C,N);MA2:MA(C,N*2)+MA(O,N)/2,COLORRED;", "X:=C;"};
  for (const char* grown : sources) {
    auto s = Reload();
    ASSERT_EQ(s->Count(), 3);
    edits[0].source = grown;
    // From here on MA is an edit of record 0. Left at -1, the save would be refused as a duplicate
    // name.
    edits[0].record = 0;
    ASSERT_EQ(s->SaveFormer(edits[0], FORMER_SOURCE_CHANGED), 0);
    auto again = Reload();
    // Running end of the images so far. Lengths 100, 80 and 120 would need offsets 0, 100 and 180
    // and a file of 300 bytes, so a gap, an overlap or a leftover tail fails.
    uint32_t end = 0;
    for (int i = 0; i < 3; ++i) {
      const ST_FormerIdx* r = again->Record(i);
      EXPECT_EQ(r->dwOffset, end);
      end += r->dwLength;
      ASSERT_NE(again->GetFormerImage(i), nullptr);
      EXPECT_EQ(DumpFormerImage(*again->GetFormerImage(i)), Compiled(edits[size_t(i)])) << i;
      EXPECT_EQ(again->GetFormerImage(i)->block, CompileFormer(edits[size_t(i)].header, edits[size_t(i)].source, 14).image.block);
    }
    EXPECT_EQ(Read("former.con").size(), end);
    EXPECT_EQ(Read("former/MA.sr"), grown);
  }
  EXPECT_EQ(Reload()->FindFormer("KDJ"), 2);
  // Names are matched with case.
  EXPECT_EQ(Reload()->FindFormer("kdj"), -1);
  EXPECT_EQ(log_, "200,330/580 打开文件former.idx失败!\n");
}

TEST_F(FormerStoreTest, DuplicateAndUnsafeNamesAreRefused) {
  CFormerStore store(dir_.string());
  FormerEdit ma = Edit("MA", "MA(C,N);");
  ASSERT_EQ(store.SaveFormer(ma, FORMER_SOURCE_CHANGED), 0);
  log_.clear();
  // Carries record -1, so it counts as a second formula named MA and not as a change of the first.
  FormerEdit dup = Edit("MA", "C+O;");
  EXPECT_EQ(store.SaveFormer(dup, FORMER_SOURCE_CHANGED), FORMER_SAVE_FILE_ERROR);
  EXPECT_EQ(log_, "100,330/300 指标ID重复\n");
  // The "\x01" "a" literal is split because a hex escape takes as many hex digits as follow:
  // unsplit it would be the single character 0x1A.
  for (const char* bad : {"../x", "a/b", "a\\b", "..", ".", "\x01" "a", "", "TOOLONGNAME"}) {
    FormerEdit e = Edit(bad, "C+O;");
    EXPECT_EQ(store.SaveFormer(e, FORMER_SOURCE_CHANGED), FORMER_SAVE_FILE_ERROR) << bad;
    EXPECT_EQ(store.LastError(), "公式名称不能用作文件名");
  }
  EXPECT_EQ(store.Count(), 1);
  // Sources are kept in the former subfolder, so "../x" would have come out here.
  EXPECT_FALSE(fs::exists(dir_ / "x.sr"));
  // Renaming onto another formula's name is refused as well.
  FormerEdit b = Edit("B", "C+O;");
  ASSERT_EQ(store.SaveFormer(b, FORMER_SOURCE_CHANGED), 0);
  b.record = 1;
  b.name = "MA";
  // The refusal holds even though the source is unchanged, and the reload shows that the index on
  // disk still says B.
  EXPECT_EQ(store.SaveFormer(b, FORMER_SOURCE_UNCHANGED), FORMER_SAVE_FILE_ERROR);
  EXPECT_EQ(Reload()->FindFormer("B"), 1);
}

// A text that cannot be written (a folder took the source's and the notes' names) is told, once per file.
TEST_F(FormerStoreTest, TextsThatCannotBeWrittenAreTold) {
  CFormerStore store(dir_.string());
  std::vector<std::string> told;
  store.onWriteFailed = [&](const std::string& text) { told.push_back(text); };
  // A folder with something in it can be neither replaced by a file nor removed as an empty one,
  // so the text's write has to fail.
  fs::create_directories(dir_ / "former" / "MA.sr" / "taken");
  fs::create_directories(dir_ / "former" / "MA.exp" / "taken");
  FormerEdit e = Edit("MA", "MA(C,N);");
  e.notes = "usage";
  // The save still returns 0: the formula itself is stored, and the lost texts are told through
  // the callback alone, source first and notes second.
  ASSERT_EQ(store.SaveFormer(e, FORMER_SOURCE_CHANGED), 0);
  ASSERT_EQ(told.size(), 2U);
  // rfind from position 0 is a starts-with test. The system's reason follows the prefix and is
  // left out of the comparison.
  EXPECT_EQ(told[0].rfind("保存文件 " + (dir_ / "former" / "MA.sr").string() + " 失败: ", 0), 0U) << told[0];
  EXPECT_NE(told[1].find("MA.exp"), std::string::npos) << told[1];
  EXPECT_EQ(store.LastError(), told[1]);
}

TEST_F(FormerStoreTest, HeaderOnlySaves) {
  CFormerStore store(dir_.string());
  FormerEdit e = Edit("MA", "MA(C,N);");
  e.notes = "usage";
  ASSERT_EQ(store.SaveFormer(e, FORMER_SOURCE_CHANGED), 0);
  ASSERT_EQ(Read("former/MA.exp"), "usage");
  e.record = 0;

  // Only the description or the protection: nothing is stored.
  const std::string idx = Read("former.idx"), con = Read("former.con");
  e.description = "other";
  e.protect = true;
  // The same code is returned whether or not anything was written, so the files' bytes have to be
  // compared as well.
  EXPECT_EQ(store.SaveFormer(e, FORMER_SOURCE_UNCHANGED), FORMER_SAVE_HEADER_ONLY);
  EXPECT_EQ(Read("former.idx"), idx);
  EXPECT_EQ(Read("former.con"), con);

  // A rename with a new description rewrites the record and moves the source and notes.
  e.name = "MA2";
  e.protect = false;
  EXPECT_EQ(store.SaveFormer(e, FORMER_SOURCE_UNCHANGED), FORMER_SAVE_HEADER_ONLY);
  auto s = Reload();
  EXPECT_EQ(s->FindFormer("MA"), -1);
  ASSERT_EQ(s->FindFormer("MA2"), 0);
  // The description refused a moment ago is stored now, because the rename rewrites the record
  // that holds it.
  EXPECT_STREQ(s->Record(0)->szDesc, "other");
  EXPECT_EQ(Read("former/MA2.sr"), "MA(C,N);");
  EXPECT_EQ(Read("former/MA2.exp"), "usage");
  EXPECT_FALSE(fs::exists(dir_ / "former" / "MA.sr"));

  // The overlay mode alone rewrites the display attributes; the shown-line byte and decimals stay.
  FormerEdit o = e;
  o.header.nOverlay = 1;
  o.header.cShownLines = '7';
  EXPECT_EQ(s->SaveFormer(o, FORMER_SOURCE_UNCHANGED), FORMER_SAVE_HEADER_ONLY);
  ST_FormerBody h = Reload()->GetFormerImage(0)->Header();
  EXPECT_EQ(h.nOverlay, 1);
  EXPECT_EQ(h.cShownLines, '\0');
  EXPECT_EQ(h.cDecimals, ' ');

  // A parameter's range is taken into the stored image.
  o.header.aParams[0].fMax = 55;
  EXPECT_EQ(s->SaveFormer(o, FORMER_SOURCE_UNCHANGED), FORMER_SAVE_HEADER_ONLY);
  EXPECT_EQ(float(Reload()->GetFormerImage(0)->Header().aParams[0].fMax), 55);

  // A new formula whose source was never typed stores nothing.
  FormerEdit fresh = Edit("NEW", "");
  // Record -1 with an unchanged source adds no record: the count stays 1 although the return code
  // is the one of a successful header save.
  EXPECT_EQ(s->SaveFormer(fresh, FORMER_SOURCE_UNCHANGED), FORMER_SAVE_HEADER_ONLY);
  EXPECT_EQ(Reload()->Count(), 1);
}

TEST_F(FormerStoreTest, AnImageTakenBeforeASaveStaysReadableAndTheHolderIsToldToTakeTheNewOne) {
  CFormerStore store(dir_.string());
  FormerEdit ma = Edit("MA", "MA(C,N);"), vol = Edit("VOL", "V,VOLSTICK;");
  ASSERT_EQ(store.SaveFormer(ma, FORMER_SOURCE_CHANGED), 0);
  // Shares ownership of the image, so it must outlive its replacement in the store. The dump taken
  // below is the reference for each later check.
  std::shared_ptr<const FormerImage> held = store.GetFormerImage(0);
  ASSERT_NE(held, nullptr);
  const std::string before = DumpFormerImage(*held);

  std::vector<std::string> changed;
  store.onFormulaChanged = [&](const std::string& n) { changed.push_back(n); };
  ASSERT_EQ(store.SaveFormer(vol, FORMER_SOURCE_CHANGED), 0);
  EXPECT_EQ(DumpFormerImage(*held), before) << "another formula's save left the held image alone";
  // Compares pointers, not contents: saving VOL must not rebuild MA's image.
  EXPECT_EQ(store.GetFormerImage(0), held) << "an unchanged image is handed out as it was";

  ma.record = 0;
  ma.header.aParams[0].fMax = 55;
  ASSERT_EQ(store.SaveFormer(ma, FORMER_SOURCE_UNCHANGED), FORMER_SAVE_HEADER_ONLY);
  EXPECT_EQ(DumpFormerImage(*held), before) << "a parameter save changed no byte under the holder";
  EXPECT_EQ(float(store.GetFormerImage(0)->Header().aParams[0].fMax), 55);

  ma.source = "MA(C,N)+1;";
  ASSERT_EQ(store.SaveFormer(ma, FORMER_SOURCE_CHANGED), 0);
  // The callback was set after MA's first save, so that one is not in the list.
  EXPECT_EQ(changed, (std::vector<std::string>{"VOL", "MA", "MA"})) << "the parameter save is told too";
  EXPECT_EQ(DumpFormerImage(*held), before);
  EXPECT_EQ(DumpFormerImage(*store.GetFormerImage(store.FindFormer("MA"))), Compiled(ma));
}

TEST_F(FormerStoreTest, RenamingARecordWhoseStoredNameLeavesTheFolderMovesNoFile) {
  {
    CFormerStore store(dir_.string());
    FormerEdit e = Edit("A", "MA(C,N);");
    ASSERT_EQ(store.SaveFormer(e, FORMER_SOURCE_CHANGED), 0);
  }
  std::string idx = Read("former.idx");
  // SaveFormer refuses such a name, so it is put into the index by hand. Nine bytes go in at
  // offset 2: four characters, four zeros and the literal's own terminator, which overwrite the
  // old name "A".
  std::memcpy(idx.data() + 2, "../x\0\0\0\0", 9);
  ASSERT_TRUE(WriteFileAtomic((dir_ / "former.idx").string(), idx.data(), idx.size()));
  // From the former subfolder "../x.sr" leads to these files. Had the rename followed the stored
  // name, they would have turned up as Y.sr and Y.exp.
  for (const char* f : {"x.sr", "x.exp"}) std::ofstream(dir_ / f) << "outside";
  auto s = Reload();
  FormerEdit e = Edit("Y", "MA(C,N);", 0);
  EXPECT_EQ(s->SaveFormer(e, FORMER_SOURCE_UNCHANGED), FORMER_SAVE_HEADER_ONLY);
  EXPECT_EQ(Reload()->FindFormer("Y"), 0);
  EXPECT_EQ(Read("x.sr"), "outside");
  EXPECT_EQ(Read("x.exp"), "outside");
  EXPECT_FALSE(fs::exists(dir_ / "former" / "Y.sr"));
  EXPECT_FALSE(fs::exists(dir_ / "former" / "Y.exp"));
}

TEST_F(FormerStoreTest, ProtectedSourceIsScrambledAndReadBack) {
  CFormerStore store(dir_.string());
  FormerEdit e = Edit("SEC", "X:=C*2;X;");
  e.protect = true;
  ASSERT_EQ(store.SaveFormer(e, FORMER_SOURCE_CHANGED), 0);
  EXPECT_NE(Read("former/SEC.sr"), e.source);
  std::string text;
  // The last argument asks for the text to be unscrambled, while the raw read above sees the file
  // as stored.
  ASSERT_TRUE(CFormerStore::ReadFormerText(store.SourcePath("SEC"), &text, true));
  EXPECT_EQ(text, e.source);
  EXPECT_EQ(Reload()->Record(0)->nFlags, FORMER_FLAG_PROTECTED);
  std::string untouched = "keep";
  // A missing file returns false and leaves the caller's string as it was.
  EXPECT_FALSE(CFormerStore::ReadFormerText(store.SourcePath("NONE"), &untouched, false));
  EXPECT_EQ(untouched, "keep");
  EXPECT_EQ(CFormerStore::NotesTitle("SEC"), "SEC 指标用法注释");
}

TEST_F(FormerStoreTest, SystemFormulasGetALiveImageAndKeepTheirStoredOne) {
  {
    CFormerStore store(dir_.string());
    FormerEdit a = Edit("MA", "MA(C,N);"), b = Edit("USER", "C+O;");
    ASSERT_EQ(store.SaveFormer(a, FORMER_SOURCE_CHANGED), 0);
    ASSERT_EQ(store.SaveFormer(b, FORMER_SOURCE_CHANGED), 0);
  }
  auto s = Reload();
  // With two records, 0 and 5 both give 2, while 1 gives 1. The last call is the one that counts
  // below: record 0 is a system formula, record 1 is not.
  EXPECT_EQ(s->FixSysTechObjCnt(0), 2);
  EXPECT_EQ(s->FixSysTechObjCnt(5), 2);
  EXPECT_EQ(s->FixSysTechObjCnt(1), 1);
  const std::string con = Read("former.con");
  FormerEdit a = Edit("MA", "MA(C,N)+1;", 0);
  ASSERT_EQ(s->SaveFormer(a, FORMER_SOURCE_CHANGED), 0);
  EXPECT_EQ(DumpFormerImage(*s->GetFormerImage(0)), Compiled(a));
  // The save succeeded and the new image is in use, yet the content file has not changed by a
  // byte.
  EXPECT_EQ(Read("former.con"), con);
  // A changed parameter block of a system formula is written back.
  a.header.aParams[0].fDefault = 9;
  ASSERT_EQ(s->SaveFormer(a, FORMER_SOURCE_CHANGED), 0);
  EXPECT_EQ(float(Reload()->GetFormerImage(0)->Header().aParams[0].fDefault), 9);
  // One node is the stored MA(C,N). The live text has an addition on top, so a reload goes back to
  // the old program with the new default.
  EXPECT_EQ(int(Reload()->GetFormerImage(0)->Header().nNodes), 1);
}

TEST_F(FormerStoreTest, DamagedFilesAreReportedAndNeverRun) {
  {
    CFormerStore store(dir_.string());
    for (const char* n : {"A", "B", "C"}) {
      FormerEdit e = Edit(n, "MA(C,N)+O;");
      ASSERT_EQ(store.SaveFormer(e, FORMER_SOURCE_CHANGED), 0);
    }
  }
  const std::string idx = Read("former.idx"), con = Read("former.con");
  // The three formulas share one source, so their images have equal length and image i starts at i
  // * len.
  const size_t len = con.size() / 3;
  // Returns void because ASSERT_TRUE needs it. A failure leaves the lambda only, not the test.
  auto write = [&](const std::string& file, const std::string& bytes) {
    ASSERT_TRUE(WriteFileAtomic((dir_ / file).string(), bytes.data(), bytes.size()));
  };
  struct Damage {
    const char* what;
    std::string idx, con;
    // Says for each record whether an image may be handed out. Damage to one must not cost the
    // others theirs.
    std::vector<bool> sound;
  };
  std::string badNode = con;
  badNode[2 * len + len - 22] = char(0x7F);  // the right operand address of C's first node
  std::string badCount = con;
  badCount[len + 327] = 9;  // B's node count
  std::string overlap = idx;
  overlap[48 + 32] = 0;  // B starts where A starts
  std::string wild = idx;
  // Index records are 48 bytes with the offset at bytes 32 to 35, low byte first. 0x7F in the top
  // byte puts the offset near 2 GB.
  wild[2 * 48 + 35] = char(0x7F);  // C's offset far beyond the file
  // Three records take 144 bytes. The 3 extra make no fourth record, so the images stay usable and
  // the log alone tells of them.
  std::string partial = idx + "xyz";
  const Damage cases[] = {
      {"truncated content", idx, con.substr(0, con.size() - 7), {true, true, false}},
      {"bad operand address", idx, badNode, {true, true, false}},
      {"bad node count", idx, badCount, {true, false, true}},
      {"overlapping images", overlap, con, {true, false, true}},
      {"offset outside", wild, con, {true, true, false}},
      {"trailing bytes in the index", partial, con, {true, true, true}},
      {"no content file", idx, "", {false, false, false}},
  };
  for (const Damage& d : cases) {
    write("former.idx", d.idx);
    // An empty con stands for a missing file, not for one of length 0.
    if (d.con.empty()) fs::remove(dir_ / "former.con");
    else write("former.con", d.con);
    log_.clear();
    CFormerStore s(dir_.string());
    // Damaged content does not fail the load: the records stay, so their numbers do not shift, and
    // the loss shows as a log line and a null image.
    EXPECT_TRUE(s.LoadFormerStore()) << d.what;
    EXPECT_EQ(s.Count(), 3) << d.what;
    EXPECT_FALSE(log_.empty()) << d.what;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(s.GetFormerImage(i) != nullptr, d.sound[size_t(i)]) << d.what << i;
  }
  write("former.idx", "");
  CFormerStore empty(dir_.string());
  log_.clear();
  EXPECT_FALSE(empty.LoadFormerStore());
  // An empty index is told apart from a missing one by place 590 instead of 580.
  EXPECT_EQ(log_, "200,330/590 former.idx空!\n");
}

TEST_F(FormerStoreTest, AFailedWriteLeavesTheOldStore) {
  CFormerStore store(dir_.string());
  FormerEdit a = Edit("A", "MA(C,N);");
  ASSERT_EQ(store.SaveFormer(a, FORMER_SOURCE_CHANGED), 0);
  const std::string idx = Read("former.idx"), con = Read("former.con");
  // The index cannot be replaced while a folder stands in its place.
  fs::rename(dir_ / "former.idx", dir_ / "idx.keep");
  // The inner folder keeps the obstacle from being removed as an empty directory.
  fs::create_directories(dir_ / "former.idx" / "x");
  FormerEdit b = Edit("B", "C+O;");
  log_.clear();
  EXPECT_EQ(store.SaveFormer(b, FORMER_SOURCE_CHANGED), FORMER_SAVE_FILE_ERROR);
  EXPECT_EQ(log_, "200,330/540 打开文件former.idx失败!\n");
  // The failed save is undone in memory too, not just in the files.
  EXPECT_EQ(store.Count(), 1);
  EXPECT_EQ(Read("former.con"), con);
  for (const char* left : {"former.jnl", "former.con.bak", "former.con.new", "former.idx.new"})
    EXPECT_FALSE(fs::exists(dir_ / left)) << left;
  fs::remove_all(dir_ / "former.idx");
  fs::rename(dir_ / "idx.keep", dir_ / "former.idx");
  auto s = Reload();
  EXPECT_EQ(s->Count(), 1);
  EXPECT_NE(s->GetFormerImage(0), nullptr);
}

TEST_F(FormerStoreTest, AWriterKilledAfterAnyStepLeavesTheOldOrTheNewStoreWhole) {
  const struct {
    const char* what;
    std::vector<std::string> before;  // sources of the formulas saved before the writer starts
    int record;                       // the formula the writer changes, -1 for a new one
    std::string source;
  } cases[] = {
      {"the first save into an empty folder", {}, -1, "MA(C,N);"},
      {"a longer source moves the later images", {"MA(C,N);", "C+O;", "H-L;"}, 0, "MA(C,N)+MA(O,N*2)/3;"},
      {"a new formula after the others", {"MA(C,N);", "C+O;"}, -1, "SMA(C,N,1);"},
  };
  using Files = std::pair<std::string, std::string>;  // former.idx, former.con
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The folder before the writer starts, kept aside and copied back before every run.
    TempDir start("shuohe_former_start_");
    {
      CFormerStore store(start.Path().string());
      // The result is ignored: the folder is still empty, so the load returns false.
      store.LoadFormerStore();
      for (size_t i = 0; i < c.before.size(); ++i) {
        FormerEdit e = Edit("F" + std::to_string(i), c.before[i]);
        ASSERT_EQ(store.SaveFormer(e, FORMER_SOURCE_CHANGED), 0);
      }
    }
    // Copies the whole folder afresh, since a stopped writer leaves its files half way and the
    // next run must not start from them.
    auto reset = [&] {
      fs::remove_all(dir_);
      fs::copy(start.Path(), dir_, fs::copy_options::recursive);
    };
    // Runs the writer in a child that stops itself after step k; blocked: a folder stands where
    // former.idx goes, so the writer has to put the old files back, and is taken away before the
    // restart. The files a restart finds, and whether the writer ran to its end.
    const std::string name = c.record < 0 ? "NEW" : "F" + std::to_string(c.record);
    std::string source;  // the changed formula's source file after the last run
    auto run = [&](int k, bool blocked, bool* finished) -> Files {
      reset();
      // The child logs into its own copy of log_, so after this the parent's log holds just what
      // the restart reports.
      log_.clear();
      const pid_t child = ::fork();
      if (child == 0) {
        CFormerStore store(dir_.string());
        store.LoadFormerStore();
        if (blocked) {
          if (fs::exists(dir_ / "former.idx")) fs::rename(dir_ / "former.idx", dir_ / "idx.keep");
          fs::create_directories(dir_ / "former.idx" / "x");
        }
        FormerEdit e = Edit(name, c.source, c.record);
        // Set after loading and blocking, so step 1 is the first counted call of the save itself.
        // _exit then ends the child without running destructors, which would delete the folder the
        // parent is about to examine.
        g_killAtStep = k;
        ::_exit(store.SaveFormer(e, FORMER_SOURCE_CHANGED) == 0 ? 0 : 1);
      }
      int status = 0;
      EXPECT_EQ(::waitpid(child, &status, 0), child);
      *finished = WIFEXITED(status);
      // A writer that got to its end must report success, or failure when blocked. One that did
      // not must have died of SIGKILL and not of a crash.
      EXPECT_TRUE(*finished ? WEXITSTATUS(status) == (blocked ? 1 : 0) : WTERMSIG(status) == SIGKILL) << k;
      // The first case had no index to set aside, so there may be nothing to move back.
      if (fs::is_directory(dir_ / "former.idx")) {
        fs::remove_all(dir_ / "former.idx");
        if (fs::exists(dir_ / "idx.keep")) fs::rename(dir_ / "idx.keep", dir_ / "former.idx");
      }
      // A restart finds one store whole: every image sound, and nothing of the journal left over.
      CFormerStore s(dir_.string());
      // False is a valid outcome: a first save stopped early leaves no index, and then there are
      // no images to check.
      const bool any = s.LoadFormerStore();
      EXPECT_EQ(log_.find("损坏"), std::string::npos) << k << log_;
      for (int i = 0; any && i < s.Count(); ++i) EXPECT_NE(s.GetFormerImage(i), nullptr) << k << " record " << i;
      for (const auto& f : fs::directory_iterator(dir_)) {
        // Hides the formula's name within this loop. The source read below uses the outer one
        // again.
        const std::string name = f.path().filename().string();
        EXPECT_TRUE(name == "former.idx" || name == "former.con" || name == "former") << k << " leaves " << name;
      }
      source = Read("former/" + name + ".sr");
      return {Read("former.idx"), Read("former.con")};
    };
    reset();
    const Files old{Read("former.idx"), Read("former.con")};
    bool finished = false;
    // Step 1000 is far beyond the limit of 400 below, so this run is not stopped and gives the
    // files of a completed save.
    const Files fresh = run(1000, false, &finished);
    ASSERT_TRUE(finished);
    // If both states were equal, the old-or-new checks below would prove nothing.
    ASSERT_NE(fresh, old);
    for (bool blocked : {false, true}) {
      SCOPED_TRACE(blocked ? "the index cannot be replaced" : "every step succeeds");
      std::vector<Files> after;  // the files found after each stop
      finished = false;
      // Tries one stop after another until a run outlives its step. A save of 12 counted calls is
      // stopped for k = 1 to 12 and finishes at k = 13, so the last entry is a complete run.
      for (int k = 1; !finished; ++k) {
        ASSERT_LT(k, 400) << "the writer never finished";
        after.push_back(run(k, blocked, &finished));
        EXPECT_TRUE(after.back() == old || after.back() == fresh) << "stopped after step " << k;
        // A stored image has its source beside it.
        if (after.back() == fresh) {
          EXPECT_EQ(source, c.source) << "stopped after step " << k;
        }
      }
      // Stopped before its intent was recorded the writer changed nothing; after it, the change
      // holds, unless the writer had begun to put the old files back.
      EXPECT_EQ(after.front(), old);
      EXPECT_EQ(after.back(), blocked ? old : fresh);
      // Without a block the results may switch from old to new once: old, old, new passes and old,
      // new, old fails. A blocked writer may produce the second order, so it is not held to this.
      if (!blocked) {
        EXPECT_TRUE(std::is_partitioned(after.begin(), after.end(), [&](const Files& f) { return f == old; }));
      }
    }
  }
}

TEST(FormerCategories, KindsGroupsAndNames) {
  FormerCategoryTable t;
  // Entries that do not parse are dropped without failing the rest: "N" has no number and "abc" is
  // none, which leaves two of three in each list.
  ASSERT_TRUE(ParseFormerCategories({"技术指标", "套利指标", "坏的"}, {"T,0", "N,5", "N"}, {"趋势型", "均线型", "x"},
                                    {"10", "14", "abc"}, &t));
  ASSERT_EQ(t.tops.size(), 2u);
  EXPECT_EQ(t.tops[0].flag, 'T');
  EXPECT_EQ(t.subs.size(), 2u);
  EXPECT_EQ(FindFormerCategory(t, 5), 1);
  // An unknown kind falls back to index 0, the same answer a match on the first entry gives, so
  // the result alone does not show that a kind was found.
  EXPECT_EQ(FindFormerCategory(t, 9), 0);
  const struct {
    uint8_t kind, group;
  } groups[] = {{0, 0}, {8, 8}, {9, 0}, {60, 0}, {61, 1}, {80, 1}, {81, 8}, {255, 8}};
  for (const auto& g : groups) EXPECT_EQ(GetFormerKindGroup(g.kind), g.group) << int(g.kind);
  EXPECT_STREQ(GetFormerKindName(t, 5), "套利指标");
  // Unlike the index lookup, the name lookup has no fallback and returns null for an unknown kind.
  EXPECT_EQ(GetFormerKindName(t, 3), nullptr);
  EXPECT_STREQ(GetFormerKindName(t, 14), "均线型");
  EXPECT_EQ(GetFormerKindName(t, 30), nullptr);
  EXPECT_FALSE(ParseFormerCategories({}, {}, {}, {}, &t));
}

}  // namespace
