#include "platform/ui/file_dialog.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/ui/answerer.h"
#include "tests/support/temp_dir.h"

namespace {

struct FileDialogCase {
  const char* what;
  bool open;
  DWORD flags;
  std::vector<const char*> names;  // the answers to the name questions, in turn; nullptr cancels
  int replace;                     // the answer to the overwrite question
  INT_PTR result;
  const char* path;  // in the folder, after IDOK
  int replaceQuestions;
};

}  // namespace

// Relative names lie in the initial folder and get the default extension unless they have one; a
// save over an existing file asks first, and "no" asks for another name.
TEST(CFileDialog, AnswersBecomeFullPathsAndASaveOverAnExistingFileAsksFirst) {
  TempDir dir;
  std::ofstream(dir.File("old.scr")) << "x";
  const FileDialogCase cases[] = {
      {"extension added", false, OFN_OVERWRITEPROMPT, {"layout"}, IDYES, IDOK, "layout.scr", 0},
      {"extension kept", false, OFN_OVERWRITEPROMPT, {"layout.bak"}, IDYES, IDOK, "layout.bak", 0},
      {"replaced", false, OFN_OVERWRITEPROMPT, {"old"}, IDYES, IDOK, "old.scr", 1},
      {"not replaced, another name", false, OFN_OVERWRITEPROMPT, {"old", "new"}, IDNO, IDOK, "new.scr", 1},
      {"not replaced, then cancelled", false, OFN_OVERWRITEPROMPT, {"old.scr", nullptr}, IDNO, IDCANCEL, "", 1},
      {"no prompt asked for", false, OFN_HIDEREADONLY, {"old"}, IDNO, IDOK, "old.scr", 0},
      {"an open never asks", true, OFN_OVERWRITEPROMPT, {"old"}, IDNO, IDOK, "old.scr", 0},
      {"cancelled", true, 0, {nullptr}, IDYES, IDCANCEL, "", 0},
  };
  const std::string folder = dir.Path().string();
  for (const FileDialogCase& c : cases) {
    size_t asked = 0;
    int replaceQuestions = 0;
    CString offered;
    SetAnswerer([&](const AnswerRequest& r) {
      if (r.kind == AnswerKind::kMessageBox) {
        ++replaceQuestions;
        return c.replace;
      }
      EXPECT_EQ(r.kind, c.open ? AnswerKind::kOpenFile : AnswerKind::kSaveFile) << c.what;
      if (asked == 0) offered = *r.fileName;
      if (asked >= c.names.size() || c.names[asked] == nullptr) return IDCANCEL;
      *r.fileName = c.names[asked++];
      return IDOK;
    });
    CFileDialog dlg(c.open, "scr", "start.scr", c.flags, "屏幕文件 (*.scr)|*.scr||");
    dlg.m_ofn.lpstrInitialDir = folder.c_str();
    EXPECT_EQ(dlg.DoModal(), c.result) << c.what;
    EXPECT_EQ(offered, CString("start.scr")) << c.what;
    EXPECT_EQ(replaceQuestions, c.replaceQuestions) << c.what;
    if (c.result == IDOK) {
      EXPECT_EQ(dlg.GetPathName(), CString((folder + "/" + c.path).c_str())) << c.what;
      EXPECT_EQ(dlg.GetFileName(), CString(c.path)) << c.what;
    }
  }
  SetAnswerer(nullptr);
}
