/*
 * Exercises the table of composite fields: finding the association for a contract, giving field
 * ids, packing five items into a record, and loading and saving the file. The table, its dirty
 * flag and the next id are globals, so the fixture resets them before and after each test. Records
 * are stored as raw bytes of 356 each, which is why the tests compare them with memcmp and build
 * damaged files from their bytes.
 */
#include "core/composite_fields.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "platform/afx/atomic_file.h"
#include "tests/support/temp_dir.h"

namespace {

ST_ContractKey Key(const char* text, uint8_t market = '0', uint8_t selector = 0) {
  ST_ContractKey k{};
  k.market = market;
  // A six-character code fills the field without a terminator. Shorter codes are followed by the
  // zeros from the initialisation, so the unused bytes compare equal.
  std::memcpy(k.code, text, std::min<size_t>(std::strlen(text), sizeof k.code));
  k.selector = selector;
  return k;
}

ST_CompositeFieldItem Item(const char* formula, const char* field) {
  ST_CompositeFieldItem it{};
  // Both names must fit their fields together with the terminator, since strcpy does not check.
  std::strcpy(it.szFormula, formula);
  std::strcpy(it.szField, field);
  it.nParams = 2;
  it.params[0] = 1.5f;
  it.nDecimals = COMPOSITE_DEFAULT_DECIMALS;
  return it;
}

ST_CompositeField Field(const ST_ContractKey& a, std::initializer_list<ST_CompositeFieldItem> items) {
  ST_CompositeField f{};
  f.keyA = a;
  int i = 0;
  // Items are placed from slot 0 without gaps, because a gap would end the list for ItemCount. At
  // most COMPOSITE_ITEMS may be passed.
  for (const ST_CompositeFieldItem& it : items) f.SetItem(i++, it);
  return f;
}

class CompositeFields : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    g_compositeFields.clear();
    g_bCompositeDirty = 0;
    g_nextCompositeFieldId = COMPOSITE_FIELD_ID_FIRST;
  }
  std::string Bytes() const {
    std::string s;
    // The result of the read is ignored, so a missing file looks the same as an empty one. The
    // save test relies on this to show that nothing was written.
    ReadWholeFile(path_, s);
    return s;
  }
  void Write(const std::string& bytes) const { ASSERT_TRUE(WriteFileAtomic(path_, bytes.data(), bytes.size())); }
  TempDir dir_{"fmfld_"};
  // Declared after dir_, since members are initialised in order of declaration and this one uses
  // dir_.
  std::string path_ = dir_.File("FmFld.dat");
};

}  // namespace

// With SEL_ALL the market and the first three characters of the code must match, so ag2612 covers
// ag2701 but not ag3001. Without it the market and all six characters count. cu2601 fits both
// entries 0 and 2, and entry 0 is the one returned.
TEST_F(CompositeFields, AVarietyAssociationMatchesByFourBytesAContractOneBySeven) {
  g_compositeFields = {Field(Key("cu2601"), {}), Field(Key("ag2612", '0', SEL_ALL), {}),
                       Field(Key("cu2603", '0', SEL_ALL), {})};
  struct Case {
    ST_ContractKey key;
    int found;  // index of the association, -1 none
  } cases[] = {
      {Key("cu2601"), 0},       {Key("cu2602"), 2},       {Key("ag2701"), 1},  {Key("ag2"), 1},
      {Key("ag3001"), -1},      {Key("ag2612", '1'), -1}, {Key("zn2601"), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key.code, 6));
    ST_CompositeField* f = FindCompositeField(c.key);
    EXPECT_EQ(f == nullptr ? -1 : static_cast<int>(f - g_compositeFields.data()), c.found);
  }
}

// Ids are shared across records: the second record's 比值 takes 4097 from the first, and 合计 gets the
// next free one, 4098. The counter is then left at 4099.
TEST_F(CompositeFields, EqualFieldNamesShareOneIdAndNewNamesCountFrom4096) {
  g_compositeFields = {Field(Key("cu2601"), {Item("SPREAD", "价差"), Item("RATIO", "比值")}),
                       Field(Key("ag2612"), {Item("RATIO", "比值"), Item("SUM", "合计")})};
  AssignCompositeFieldIds(0);
  AssignCompositeFieldIds(1);
  EXPECT_EQ(g_compositeFields[0].Item(0).fieldId, 4096);
  EXPECT_EQ(g_compositeFields[0].Item(1).fieldId, 4097);
  EXPECT_EQ(g_compositeFields[1].Item(0).fieldId, 4097);
  EXPECT_EQ(g_compositeFields[1].Item(1).fieldId, 4098);
  EXPECT_EQ(g_nextCompositeFieldId, 4099);
}

TEST_F(CompositeFields, TheFifthItemSharesItsLastTwoBytesWithTheRecordsWord) {
  ST_CompositeField f{};
  f.reserved2 = 0xBEEF;
  for (int i = 0; i < COMPOSITE_ITEMS; ++i) f.SetItem(i, Item("F", "名"));
  EXPECT_EQ(f.reserved2, 0xBEEF) << "the fifth item's unused bytes are not written";
  EXPECT_EQ(f.ItemCount(), 5);
  EXPECT_EQ(std::strcmp(f.Item(4).szField, "名"), 0);
  ST_CompositeField g{};
  g.SetItem(0, Item("F", "a"));
  // Slot 1 stays empty, so the item in slot 2 is not counted.
  g.SetItem(2, Item("G", "b"));
  EXPECT_EQ(g.ItemCount(), 1) << "the first empty formula name ends the list";
}

TEST_F(CompositeFields, TheFileRoundTripsAndIsWrittenOnlyWhenChanged) {
  ST_CompositeField f = Field(Key("cu2601"), {Item("SPREAD", "价差")});
  f.related[0] = Key("cu2602");
  f.reserved2 = 7;
  g_compositeFields = {f, Field(Key("ag2612", '0', SEL_ALL), {Item("SUM", "合计")})};
  // The dirty flag is still 0, so the save reports success without creating the file.
  ASSERT_TRUE(SaveCompositeFields(path_));
  EXPECT_TRUE(Bytes().empty()) << "nothing written while unchanged";
  g_bCompositeDirty = 1;
  ASSERT_TRUE(SaveCompositeFields(path_));
  // Two records of 356 bytes, with no header.
  ASSERT_EQ(Bytes().size(), 712u);
  // A copy is needed because loading replaces the table that the result is compared with.
  std::vector<ST_CompositeField> saved = g_compositeFields;
  LoadCompositeFields(path_);
  ASSERT_EQ(g_compositeFields.size(), 2u);
  EXPECT_EQ(std::memcmp(g_compositeFields.data(), saved.data(), 712), 0);
}

TEST_F(CompositeFields, DamagedRecordsAreDroppedAndAPartialRecordIgnored) {
  ST_CompositeField sound = Field(Key("cu2601"), {Item("SPREAD", "价差")});
  ST_CompositeField longFormula = sound, longField = sound, params = sound;
  ST_CompositeFieldItem it = sound.Item(0);
  // Fills the whole field so that no terminator is left. Such a name would be read past its end,
  // and the loader drops the record.
  std::memset(it.szFormula, 'A', sizeof it.szFormula);
  longFormula.SetItem(0, it);
  it = sound.Item(0);
  std::memset(it.szField, 'B', sizeof it.szField);
  longField.SetItem(0, it);
  it = sound.Item(0);
  it.nParams = 7;
  params.SetItem(0, it);
  auto bytes = [](const ST_CompositeField& f) { return std::string(reinterpret_cast<const char*>(&f), sizeof f); };
  struct Case {
    const char* what;
    std::string file;
    size_t loaded;
  } cases[] = {
      {"700 bytes: one record", bytes(sound) + std::string(344, 'x'), 1},
      {"an unterminated formula name", bytes(longFormula) + bytes(sound), 1},
      {"an unterminated field name", bytes(sound) + bytes(longField), 1},
      {"seven parameters", bytes(params), 0},
      {"shorter than a record", std::string(355, '\0'), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write(c.file);
    LoadCompositeFields(path_);
    ASSERT_EQ(g_compositeFields.size(), c.loaded);
    // Checks that the record kept is the sound one, whether the damaged one came before or after
    // it.
    for (const ST_CompositeField& f : g_compositeFields) EXPECT_EQ(std::memcmp(&f, &sound, sizeof f), 0);
  }
  std::remove(path_.c_str());
  LoadCompositeFields(path_);
  EXPECT_TRUE(g_compositeFields.empty());
}
