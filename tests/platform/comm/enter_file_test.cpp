/*
 * These tests drive the stored-password file through its public calls and then inspect the raw
 * bytes it leaves on disk. The first 40 bytes hold two 20-byte slots of the old form, in which
 * each password byte is inverted. Sealed values follow them, behind a magic at offset 40. Reads
 * accept both forms, while writes seal the value and zero the old slot they replace. Sealing needs
 * a key kept in a process-wide folder, so the fixture must set that folder before any password is
 * written or read.
 */
#include "platform/afx/atomic_file.h"
#include "platform/comm/enter_file.h"
#include "platform/comm/password_form.h"
#include "platform/comm/protected_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Gives each test its own temporary directory for both the password file and the key folder, so no
// test reads or changes the key of the user who runs it.
class EnterFileTest : public ::testing::Test {
 protected:
  void SetUp() override { SetProtectedStoreFolder((dir_ / "config" / "shuohe").string()); }
  void TearDown() override { SetProtectedStoreFolder(""); }
  void WriteRaw(const std::string& bytes) { ASSERT_TRUE(WriteFileAtomic(path_, bytes.data(), bytes.size())); }
  std::string ReadRaw() {
    std::string s;
    ReadWholeFile(path_, s);
    return s;
  }
  // Builds one old-form slot by hand. Only the password bytes are inverted ('a', 0x61, becomes
  // 0x9E); the padding stays plain zero, and that zero is what ends the password when it is read.
  // The password must not be longer than kEnterSlotSize, as the loop doesn't check.
  static std::string Inverted(const std::string& password) {
    std::string slot(kEnterSlotSize, '\0');
    for (size_t i = 0; i < password.size(); ++i) slot[i] = static_cast<char>(~password[i]);
    return slot;
  }
  // Must stay declared before dir_ and path_: members are initialised in declaration order and
  // both of those are taken from it.
  TempDir temp_{"shuohe_enter_"};
  const fs::path& dir_ = temp_.Path();
  std::string path_ = temp_.File("Enter.dat");
};

TEST_F(EnterFileTest, BothSlotsRoundTripSealed) {
  EXPECT_EQ(ReadEnterPassword(path_, kEnterQuoteSlot), "");  // no file
  ASSERT_TRUE(WriteEnterPassword(path_, kEnterQuoteSlot, "quote-pass"));
  ASSERT_TRUE(WriteEnterPassword(path_, kEnterFormulaSlot, "formula"));
  ASSERT_TRUE(WriteEnterPassword(path_, kEnterQuoteSlot, "口令1234567"));  // GBK, rewritten
  EXPECT_EQ(ReadEnterPassword(path_, kEnterQuoteSlot), "口令1234567");
  EXPECT_EQ(ReadEnterPassword(path_, kEnterFormulaSlot), "formula");
  // The raw bytes must show neither the current formula password nor the quote password that was
  // overwritten, so a rewrite leaves no readable trace of the old value.
  std::string raw = ReadRaw();
  EXPECT_EQ(raw.find("formula"), std::string::npos);
  EXPECT_EQ(raw.find("quote-pass"), std::string::npos);
  // Sealed values live after the two old slots, which stay zero in a file that never held the old
  // form.
  EXPECT_EQ(raw.substr(0, 40), std::string(40, '\0'));
  // An empty password removes that slot's value only; the formula slot must survive.
  ASSERT_TRUE(WriteEnterPassword(path_, kEnterQuoteSlot, ""));
  EXPECT_EQ(ReadEnterPassword(path_, kEnterQuoteSlot), "");
  EXPECT_EQ(ReadEnterPassword(path_, kEnterFormulaSlot), "formula");
}

TEST_F(EnterFileTest, TheOldInvertedSlotIsReadThenClearedByTheNextWrite) {
  // Exactly 40 bytes, the old form with nothing sealed behind it.
  WriteRaw(Inverted("oldquote") + Inverted("oldformula"));
  EXPECT_EQ(ReadEnterPassword(path_, kEnterQuoteSlot), "oldquote");
  EXPECT_EQ(ReadEnterPassword(path_, kEnterFormulaSlot), "oldformula");
  ASSERT_TRUE(WriteEnterPassword(path_, kEnterQuoteSlot, "newquote"));
  std::string raw = ReadRaw();
  // Writing the quote password clears bytes 0 to 19 and no more, otherwise the old password would
  // stay recoverable beside its sealed copy.
  EXPECT_EQ(raw.substr(0, 20), std::string(20, '\0'));
  EXPECT_EQ(raw.substr(20, 20), Inverted("oldformula"));  // the other slot is kept as it was
  EXPECT_EQ(ReadEnterPassword(path_, kEnterQuoteSlot), "newquote");
  EXPECT_EQ(ReadEnterPassword(path_, kEnterFormulaSlot), "oldformula");
}

// Sealing happens only when the old slot holds the very password that was accepted. Any other
// outcome returns false and leaves the file byte for byte as it was.
TEST_F(EnterFileTest, AnAcceptedPasswordInTheOldSlotIsSealedAndItsBytesCleared) {
  struct Case {
    const char* name;
    std::string file;
    const char* accepted;
    bool sealed;
  } cases[] = {
      {"only the inverted slot", Inverted("oldquote") + Inverted("oldformula"), "oldquote", true},
      {"the inverted slot of a short file", Inverted("oldquote").substr(0, 9), "oldquote", true},
      {"another password logged in", Inverted("oldquote") + Inverted("oldformula"), "typed", false},
      {"nothing inverted", std::string(40, '\0'), "oldquote", false},
  };
  for (const Case& c : cases) {
    WriteRaw(c.file);
    EXPECT_EQ(SealInvertedEnterPassword(path_, kEnterQuoteSlot, c.accepted), c.sealed) << c.name;
    std::string raw = ReadRaw();
    if (!c.sealed) {
      EXPECT_EQ(raw, c.file) << c.name;
      continue;
    }
    EXPECT_EQ(raw.substr(0, 20), std::string(20, '\0')) << c.name;
    // A file too short to have held a second slot is expected to grow to the full 40 bytes, with
    // zeros for the slot it lacked.
    const std::string otherSlot = c.file.size() >= 40 ? c.file.substr(20, 20) : std::string(20, '\0');
    EXPECT_EQ(raw.substr(20, 20), otherSlot) << c.name;  // kept as it was
    EXPECT_EQ(ReadEnterPassword(path_, kEnterQuoteSlot), c.accepted) << c.name;
    // The second call finds the old slot already zeroed, so there is nothing left to seal.
    EXPECT_FALSE(SealInvertedEnterPassword(path_, kEnterQuoteSlot, c.accepted)) << c.name;
  }
}

TEST_F(EnterFileTest, EnterDatIsTheOwnersAloneWhetherNewOrReplaced) {
  struct stat st;
  ASSERT_TRUE(WriteEnterPassword(path_, kEnterQuoteSlot, "quote-pass"));
  ASSERT_EQ(::stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Loosens the mode on purpose: the next write must bring back 0600 and not carry over the mode
  // of the file it replaces.
  ASSERT_EQ(::chmod(path_.c_str(), 0644), 0);
  ASSERT_TRUE(WriteEnterPassword(path_, kEnterFormulaSlot, "formula"));
  ASSERT_EQ(::stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Fills the slot to its last byte, 'a' to 't', with no ending zero. The reader must stop after 19
// bytes, at 's', and not run on into the formula slot.
TEST_F(EnterFileTest, OldSlotsReadAtMostNineteenBytesUpToTheFirstNul) {
  std::string full(40, '\0');
  for (int i = 0; i < 20; ++i) full[i] = static_cast<char>(~('a' + i));
  WriteRaw(full);
  EXPECT_EQ(ReadEnterPassword(path_, kEnterQuoteSlot), "abcdefghijklmnopqrs");
  WriteRaw(Inverted("ab").substr(0, 3));  // short file
  EXPECT_EQ(ReadEnterPassword(path_, kEnterQuoteSlot), "ab");
  // The formula slot would start at offset 20, past the end of this three-byte file, and reads as
  // empty.
  EXPECT_EQ(ReadEnterPassword(path_, kEnterFormulaSlot), "");
}

// The limit is 19 bytes, one less than a slot. A refused write, whether too long or for a slot
// number other than 0 and 1, leaves the stored value alone.
TEST_F(EnterFileTest, PasswordsOfTwentyBytesAreNotStored) {
  ASSERT_TRUE(WriteEnterPassword(path_, kEnterQuoteSlot, std::string(19, 'a')));
  EXPECT_FALSE(WriteEnterPassword(path_, kEnterQuoteSlot, std::string(20, 'b')));
  EXPECT_FALSE(WriteEnterPassword(path_, 2, "x"));
  EXPECT_FALSE(WriteEnterPassword(path_, -1, "x"));
  EXPECT_EQ(ReadEnterPassword(path_, kEnterQuoteSlot), std::string(19, 'a'));
  EXPECT_EQ(ReadEnterPassword(path_, 2), "");
}

// Every kind of damage has to end in an empty password, not in garbage or a read past the end. The
// offsets count from the 40 bytes of old slots: the magic starts at 40 and the first length at 44.
TEST_F(EnterFileTest, DamagedSealedDataGivesNoPassword) {
  ASSERT_TRUE(WriteEnterPassword(path_, kEnterQuoteSlot, "secret"));
  const std::string good = ReadRaw();
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"cut inside the sealed value", good.substr(0, good.size() - 5)},
      {"cut inside a length", good.substr(0, 45)},
      {"a flipped cipher byte", [&] {
         std::string s = good;
         s[60] = static_cast<char>(s[60] ^ 1);
         return s;
       }()},
      {"a length past the end", [&] {
         std::string s = good;
         // With both bytes at 0xFF the length claims at least 65535 bytes, far more than the file
         // holds.
         s[44] = static_cast<char>(0xFF);
         s[45] = static_cast<char>(0xFF);
         return s;
       }()},
      {"a foreign magic", [&] {
         std::string s = good;
         s[40] = 'X';
         return s;
       }()},
  };
  for (const Case& c : cases) {
    WriteRaw(c.bytes);
    EXPECT_EQ(ReadEnterPassword(path_, kEnterQuoteSlot), "") << c.name;
    EXPECT_EQ(ReadEnterPassword(path_, kEnterFormulaSlot), "") << c.name;
  }
}

// A sealed value is bound to its purpose string and to the key in the current folder; a mismatch
// in either makes opening fail.
TEST_F(EnterFileTest, SealedValuesOpenOnlyForTheirPurposeAndTheirUser) {
  std::string sealed, plain;
  ASSERT_TRUE(ProtectData("proxy-secret", "ProxySet/PWD", sealed));
  EXPECT_EQ(sealed.find("proxy-secret"), std::string::npos);
  ASSERT_TRUE(UnprotectData(sealed, "ProxySet/PWD", plain));
  EXPECT_EQ(plain, "proxy-secret");
  EXPECT_FALSE(UnprotectData(sealed, "Enter.dat/0", plain));
  // A failed open also clears the output, so the plain text of the earlier success can't be
  // mistaken for a result.
  EXPECT_EQ(plain, "");
  EXPECT_FALSE(UnprotectData(sealed.substr(0, 10), "ProxySet/PWD", plain));
  EXPECT_FALSE(UnprotectData("", "ProxySet/PWD", plain));

  struct stat st;
  fs::path key = dir_ / "config" / "shuohe" / "user.key";
  ASSERT_EQ(::stat(key.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(key.parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // Another user's key (another folder) does not open it, and a missing key is not made by opening.
  SetProtectedStoreFolder((dir_ / "other").string());
  EXPECT_FALSE(UnprotectData(sealed, "ProxySet/PWD", plain));
  EXPECT_FALSE(fs::exists(dir_ / "other" / "user.key"));
}

TEST_F(EnterFileTest, TheDefaultFolderFollowsXdgConfigHome) {
  SetProtectedStoreFolder("");
  const char* old = std::getenv("XDG_CONFIG_HOME");
  // Copied because setenv may invalidate the pointer that getenv returned.
  std::string saved = old ? old : "";
  ::setenv("XDG_CONFIG_HOME", (dir_ / "xdg").c_str(), 1);
  EXPECT_EQ(ProtectedStoreFolder(), (dir_ / "xdg" / "shuohe").string());
  std::string sealed;
  EXPECT_TRUE(ProtectData("x", "p", sealed));
  EXPECT_TRUE(fs::exists(dir_ / "xdg" / "shuohe" / "user.key"));
  // A variable that was unset has to be unset again; setting it to an empty string would leave a
  // different environment for later tests.
  if (old) {
    ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  } else {
    ::unsetenv("XDG_CONFIG_HOME");
  }
}

}  // namespace

namespace {

// The manager password's protected form: a salted hash that only its password matches, kept in the
// formula slot beside the quote password; an empty form removes it.
TEST_F(EnterFileTest, APasswordFormIsASaltedHashKeptInItsSlot) {
  const std::string form = MakePasswordForm("管理口令");
  ASSERT_TRUE(IsPasswordForm(form));
  EXPECT_EQ(form.find("管理口令"), std::string::npos);
  EXPECT_NE(MakePasswordForm("管理口令"), form) << "a fresh salt each time";
  EXPECT_TRUE(VerifyPasswordForm(form, "管理口令"));
  EXPECT_FALSE(VerifyPasswordForm(form, "管理口令 "));
  EXPECT_FALSE(VerifyPasswordForm(form, ""));
  // In turn: one character short, a zero count, a count beyond 32 bits (99999999999 against
  // 4294967295), empty fields, and no structure at all. Each must be refused even with the right
  // password.
  for (const std::string& damaged : {form.substr(0, form.size() - 1), std::string("pbkdf2-sha256$0$00$00"),
                                     std::string("pbkdf2-sha256$99999999999$00$") + std::string(64, '0'),
                                     std::string("pbkdf2-sha256$$"), std::string("plain")})
    EXPECT_FALSE(VerifyPasswordForm(damaged, "管理口令")) << damaged;

  ASSERT_TRUE(WriteEnterPassword(path_, kEnterQuoteSlot, "quote"));
  // Plants an old inverted password at offset 20 in a file that already has a sealed quote
  // password, so both forms exist side by side.
  WriteRaw(ReadRaw().replace(kEnterSlotSize, kEnterSlotSize, Inverted("old")));
  EXPECT_EQ(ReadEnterPassword(path_, kEnterFormulaSlot), "old") << "the old inverted form until it is replaced";
  ASSERT_TRUE(WriteEnterPasswordForm(path_, kEnterFormulaSlot, form));
  EXPECT_EQ(ReadEnterPassword(path_, kEnterFormulaSlot), form);
  // Storing the form also wipes the inverted password it replaces.
  EXPECT_EQ(ReadRaw().substr(kEnterSlotSize, kEnterSlotSize), std::string(kEnterSlotSize, '\0'));
  EXPECT_EQ(ReadEnterPassword(path_, kEnterQuoteSlot), "quote");
  ASSERT_TRUE(WriteEnterPasswordForm(path_, kEnterFormulaSlot, ""));
  EXPECT_EQ(ReadEnterPassword(path_, kEnterFormulaSlot), "");
  // Forms have their own limit, kEnterMaxForm, in place of the 19 bytes allowed for a password;
  // one byte more is refused.
  EXPECT_FALSE(WriteEnterPasswordForm(path_, kEnterFormulaSlot, std::string(kEnterMaxForm + 1, 'x')));
}

}  // namespace
