// The exchange text: every section of a block read into a formula edit, the edge and hostile cases of
// the format, and the bulk import storing the blocks with one notification.
#include "formula/former_exchange.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

// The texts in this file use CR LF line ends, since the header line is refused without one. The "X
// whatever" line inside the attributes is no known setting, and the test expects it to pass
// without a format error. The last 1 of the header line is what turns protect on.
const char kFull[] =
    "#Former{MYMA 14 我的均线 1\r\n"
    "#Param 2\r\n"
    "N 1 100 5 天数\r\n"
    "M 1 50 3\r\n"
    "#Attr{\r\n"
    "C\r\n"
    "D 2\r\n"
    "S#5 0 100\r\n"
    "SE 10 20\r\n"
    "TK\r\n"
    "R\r\n"
    "X whatever\r\n"
    "#Attr}\r\n"
    "#Sr{\r\n"
    "A:MA(C,N);\r\n"
    "#Sr}\r\n"
    "#Explain{\r\n"
    "用法\r\n"
    "#Explain}\r\n"
    "#Former}\r\n";

// A parameter line reads as name, minimum, maximum, default and an optional note, so "N 1 100 5
// 天数" gives a maximum of 100 and a value of 5.
TEST(FormerExchange, EverySectionOfABlockIsRead) {
  const FormerExchangeText t = ParseFormerExchange(kFull);
  ASSERT_FALSE(t.formatError);
  ASSERT_EQ(t.blocks.size(), 1u);
  const FormerEdit& e = t.blocks[0].edit;
  EXPECT_EQ(e.name, "MYMA");
  EXPECT_EQ(e.kind, 14);
  EXPECT_EQ(e.description, "我的均线");
  EXPECT_TRUE(e.protect);
  EXPECT_STREQ(e.header.aParams[0].szName, "N");
  EXPECT_STREQ(e.header.aParams[0].szNote, "天数");
  // The unary plus gives the macro a promoted copy instead of a reference to the header field. It
  // also makes the character fields below print as numbers when they fail.
  EXPECT_EQ(+e.header.aParams[0].fMax, 100.0f);
  EXPECT_EQ(+e.header.aParams[0].fValue, 5.0f) << "the current value is the default";
  EXPECT_STREQ(e.header.aParams[1].szNote, "");
  // Only two parameters were sent, so the third slot has to keep an empty name.
  EXPECT_EQ(e.header.aParams[2].szName[0], 0);
  EXPECT_EQ(+e.header.cShownLines, ' ');
  // The digit is kept as a character: "D 2" becomes '2', not the number 2.
  EXPECT_EQ(+e.header.cDecimals, '2');
  // "S#5 0 100" names its count after the hash, so the count is 5 although two values follow. "SE
  // 10 20" has no such number, and its count of 2 matches the values listed.
  EXPECT_EQ(+e.header.nAxisCount, 5);
  EXPECT_EQ(+e.header.afAxis[1], 100.0f);
  EXPECT_EQ(+e.header.nDivCount, 2);
  EXPECT_EQ(+e.header.afDiv[1], 20.0f);
  EXPECT_EQ(+e.header.nOverlay, 1) << "TK: candles";
  EXPECT_EQ(+e.header.bReversed, 1);
  // The source keeps its final CR LF, while the notes lose theirs.
  EXPECT_EQ(e.source, "A:MA(C,N);\r\n");
  EXPECT_EQ(e.notes, "用法");
}

TEST(FormerExchange, EdgeAndHostileBlocks) {
  // Each row gives a whole exchange text with the outcome expected of it. A wrong structure sets
  // formatError for the text, while a bad parameter value marks only the block that holds it, and
  // that block is still returned.
  struct Case {
    const char* what;
    std::string text;
    size_t blocks;
    bool formatError;
    bool badParam;  // of the last block
  };
  const std::string sr = "#Sr{\r\nA:C;\r\n#Sr}\r\n";
  // Blocks completed before an error stay in the result: with a good block A and a block B without
  // source, one block comes back together with formatError. A text that merely lacks its closing
  // marker gives no block and no error, just as the empty text does. An unclosed section inside a
  // closed block is an error.
  const Case cases[] = {
      {"name and kind only", "#Former{ONLY 30\r\n" + sr + "#Former}", 1, false, false},
      {"no kind", "#Former{ONLY\r\n" + sr + "#Former}", 0, true, false},
      {"header without CR LF", "#Former{ONLY 30" + sr + "#Former}", 0, true, false},
      {"seven parameters", "#Former{P 30\r\n#Param 7\r\n" + sr + "#Former}", 0, true, false},
      {"a short parameter line", "#Former{P 30\r\n#Param 2\r\nN 1 2\r\nM 1 2 1\r\n" + sr + "#Former}", 1, false, true},
      {"nan", "#Former{P 30\r\n#Param 1\r\nN nan 5 1\r\n" + sr + "#Former}", 1, false, true},
      {"minimum above maximum", "#Former{P 30\r\n#Param 1\r\nN 9 5 6\r\n" + sr + "#Former}", 1, false, true},
      {"second block without source", "#Former{A 30\r\n" + sr + "#Former}#Former{B 30\r\n#Former}", 1, true, false},
      {"no closing marker", "#Former{A 30\r\n" + sr, 0, false, false},
      {"notes never closed", "#Former{A 30\r\n" + sr + "#Explain{\r\nxx\r\n#Former}", 0, true, false},
      {"attributes never closed", "#Former{A 30\r\n#Attr{\r\nC\r\n" + sr + "#Former}", 0, true, false},
      {"an infinite reference line", "#Former{A 30\r\n#Attr{\r\nS 1 inf\r\n#Attr}\r\n" + sr + "#Former}", 0, true, false},
      {"parameters after the source hide it", "#Former{A 30\r\n" + sr + "#Param 1\r\nN 1 2 1\r\n#Former}", 0, true, false},
      {"empty", "", 0, false, false},
      {"markers only", "#Former{#Former}", 0, true, false},
  };
  for (const Case& c : cases) {
    const FormerExchangeText t = ParseFormerExchange(c.text);
    EXPECT_EQ(t.blocks.size(), c.blocks) << c.what;
    EXPECT_EQ(t.formatError, c.formatError) << c.what;
    // back() on an empty vector is undefined, so rows that expect no block leave badParam
    // unchecked.
    if (!t.blocks.empty()) {
      EXPECT_EQ(t.blocks.back().badParam, c.badParam) << c.what;
    }
  }
}

// Each \xb0\xa1 pair is one double-byte character, so a cut at an odd byte would leave half a
// character at the end of the field.
TEST(FormerExchange, LongTextsAreCutOnWholeCharacters) {
  // Nine bytes of name: four characters and half of a fifth; a note of 18 bytes.
  const std::string text = "#Former{\xb0\xa1\xb0\xa1\xb0\xa1\xb0\xa1\xb0\xa1 30 \xb0\xa1\xb0\xa1\xb0\xa1\xb0\xa1\xb0\xa1\xb0\xa1\xb0\xa1\xb0\xa1\xb0\xa1\xb0\xa1\xb0\xa1\r\n"
                           "#Param 1\r\nLONGNAME9 1 2 1 \xb0\xa1\xb0\xa1\xb0\xa1\xb0\xa1\xb0\xa1\xb0\xa1\xb0\xa1\xb0\xa1\xb0\xa1\r\n"
                           "#Sr{\r\nA:C;\r\n#Sr}\r\n#Former}";
  const FormerExchangeText t = ParseFormerExchange(text);
  ASSERT_EQ(t.blocks.size(), 1u);
  const FormerEdit& e = t.blocks[0].edit;
  // The ten bytes of name come back as eight: a ninth would be the first half of the fifth
  // character.
  EXPECT_EQ(e.name, "\xb0\xa1\xb0\xa1\xb0\xa1\xb0\xa1");
  EXPECT_EQ(e.description.size(), 20u);
  // For single-byte text the limit falls on any letter, so the nine letters of LONGNAME9 lose just
  // the last.
  EXPECT_STREQ(e.header.aParams[0].szName, "LONGNAME");
  EXPECT_EQ(std::string(e.header.aParams[0].szNote).size(), 16u);
}

// Every test gets its own store in a fresh directory. changed_ gathers the names the store
// reports, which lets a test count notifications as well as stored formulas.
class FormerImport : public ::testing::Test {
 protected:
  void SetUp() override {
    store_.LoadFormerStore();
    store_.onFormulaChanged = [this](const std::string& n) { changed_.push_back(n); };
  }
  // The directory must be declared before the store, whose initialiser takes its path. Members are
  // destroyed in reverse, so the directory also outlives the store.
  TempDir temp_{"shuohe_former_import_"};
  CFormerStore store_{temp_.Path().string()};
  std::vector<std::string> changed_;
};

TEST_F(FormerImport, BlocksAreStoredInOrderWithOneNotificationAndAFailureEndsIt) {
  const std::string sr = "#Sr{\r\nA:C;\r\n#Sr}\r\n";
  FormerImportResult r = ImportFormerExchange(store_, std::string(kFull) + "#Former{SECOND 30\r\n" + sr + "#Former}");
  EXPECT_EQ(r.messages, std::vector<std::string>{"Translate Finish, Ok:2 Err:0"});
  // Two blocks were stored, yet the callback ran once: the import notifies for the whole text, not
  // for each formula.
  EXPECT_EQ(changed_.size(), 1u);
  ASSERT_GE(store_.FindFormer("MYMA"), 0);
  EXPECT_EQ(store_.Record(store_.FindFormer("MYMA"))->nFlags, FORMER_FLAG_PROTECTED);
  std::string notes;
  EXPECT_TRUE(CFormerStore::ReadFormerText(store_.NotesPath("MYMA"), &notes, false));
  EXPECT_EQ(notes, "用法");

  // THIRD is complete and B has no source. The complete block is still stored and counted, and the
  // format error appears as its own message before the summary without raising Err.
  r = ImportFormerExchange(store_, "#Former{THIRD 30\r\n" + sr + "#Former}#Former{B 30\r\n#Former}");
  EXPECT_EQ(r.messages, (std::vector<std::string>{"Error!", "Translate Finish, Ok:1 Err:0"}));
  EXPECT_GE(store_.FindFormer("THIRD"), 0);

  // The earlier imports have already notified, so the list is emptied to show that a failed import
  // adds nothing.
  changed_.clear();
  // "A:Q+;" has no right operand and cannot be compiled. The import stops there, so Err is 1 and
  // LATER, though valid, is not tried.
  r = ImportFormerExchange(store_, "#Former{BAD 30\r\n#Sr{\r\nA:Q+;\r\n#Sr}\r\n#Former}#Former{LATER 30\r\n" + sr + "#Former}");
  EXPECT_EQ(r.messages, (std::vector<std::string>{"Translate Error!", "Translate Finish, Ok:0 Err:1"}));
  EXPECT_LT(store_.FindFormer("LATER"), 0) << "the failure ended it";
  EXPECT_TRUE(changed_.empty());

  // One character above the limit is enough for a refusal, and neither counter moves because no
  // block is handled.
  r = ImportFormerExchange(store_, std::string(FORMER_EXCHANGE_MAX + 1, ' '));
  EXPECT_EQ(r.messages, (std::vector<std::string>{"Error!", "Translate Finish, Ok:0 Err:0"})) << "too large";
}

// The store's files cannot be written (a file-size limit the small sources stay under): the import
// stores nothing, leaves none of its sources behind, and what was stored before is whole.
TEST_F(FormerImport, AnImportWhoseStoreCannotBeWrittenLeavesNoSourceBehind) {
  const std::string sr = "#Sr{\r\nA:C;\r\n#Sr}\r\n";
  // FIRST goes in before the limit is set, so there is an earlier state to compare with
  // afterwards.
  ASSERT_EQ(ImportFormerExchange(store_, "#Former{FIRST 30\r\n" + sr + "#Former}").stored, 1);
  std::string blocks;
  // Twenty blocks make the store's own data outgrow the 64 bytes allowed below, while each source
  // is only the six bytes of "A:C;" and CR LF.
  for (int i = 0; i < 20; ++i) blocks += "#Former{NEW" + std::to_string(i) + " 30\r\n" + sr + "#Former}";
  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // A write past the file-size limit raises SIGXFSZ, which ends the process by default. With the
  // signal ignored the write fails with an error instead, and the import has to handle it.
  auto handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
  // soft one again without special rights.
  small.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const FormerImportResult r = ImportFormerExchange(store_, blocks);
  // The limit holds for the whole process, so it is lifted before any check runs. The signal
  // handler goes back after it, once no write can hit the small limit.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, handler);
  EXPECT_EQ(r.stored, 0);
  // The failed write counts as one error for the whole import, not one for each of the twenty
  // blocks.
  EXPECT_EQ(r.messages.back(), "Translate Finish, Ok:0 Err:1");
  EXPECT_EQ(store_.Count(), 1);
  std::string source;
  EXPECT_TRUE(CFormerStore::ReadFormerText(store_.SourcePath("FIRST"), &source, false));
  EXPECT_EQ(source, "A:C;\r\n");
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(store_.SourcePath("FIRST")).parent_path()))
    EXPECT_EQ(e.path().filename(), "FIRST.sr") << "left behind";
  // A second store loaded from the same directory shows what is really on disk, where store_ could
  // only show its memory.
  CFormerStore reread(temp_.Path().string());
  ASSERT_TRUE(reread.LoadFormerStore());
  EXPECT_EQ(reread.Count(), 1);
  EXPECT_GE(reread.FindFormer("FIRST"), 0);
}

}  // namespace
