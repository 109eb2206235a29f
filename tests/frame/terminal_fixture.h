// A working folder in a temporary directory, the simulated quote server on a free loopback port
// that its profile names, and an answerer that records every question and answers it.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "frame/main_frame.h"
#include "frame/page_doc.h"
#include "platform/ui/answerer.h"
#include "platform/ui/win_app.h"
#include "sim/quote_server.h"
#include "sim/quote_service.h"
#include "tests/support/temp_dir.h"

// The application profile's name in the tests.
constexpr const char kTestProfile[] = "test.INI";
// How long a test waits for the terminal to get somewhere.
constexpr int kWaitMs = 10000;

class CBasePageView;

// The command of the menu entry at the path of texts from the frame's menu bar; 0 when none.
UINT MenuCommandOf(CMainFrame* frame, std::initializer_list<const char*> path);
// With SHUOHE_SHOT_DIR set, the page's picture goes there under the name.
void KeepPagePicture(CBasePageView* page, const char* name);

class TerminalFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The files of a working folder: the profile naming the simulator, viDadevi.cfg with cfgSetup as
  // its [Setup] lines, DiDerav.ini, former.cfg and the remembered password of the demo account.
  void WriteWorkingFolder(const std::string& cfgSetup = "");
  void WriteFile(const std::string& name, const std::string& bytes);
  // Files of dist/ as shipped, and of the build's dist/ (what the build makes for a new working
  // folder: the formula store, the default layouts), into the folder.
  void CopyShippedFiles(std::initializer_list<const char*> names);
  void CopyBuiltFiles(std::initializer_list<const char*> names);
  std::string ReadFile(const std::string& name) const;
  bool Exists(const std::string& name) const;
  // Closes the main frame, if one is open, without asking and waits until it is gone.
  void CloseMainFrame();
  // Builds the paths of the folder and opens the document with its frame; the frame or NULL.
  CMainFrame* OpenDocument();
  // Waits until the frame holds the stock and the futures code tables; the futures table may arrive
  // after the stock tables that end the start.
  static bool WaitForCodeTables(CMainFrame* frame);

  TempDir temp_{"terminal-"};
  std::string dir_ = temp_.Path().string() + "/";
  std::unique_ptr<QuoteServer> server_;
  std::unique_ptr<QuoteService> service_;
  // What the simulated quote server is started with; a fixture may change it before SetUp.
  QuoteServiceOptions serviceOptions_;

  struct Asked {
    AnswerKind kind;
    std::string text;
    std::string caption;
    UINT dialogId;  // the template of a dialog
    CRect place;    // where a dialog opened, in screen coordinates
  };
  std::vector<Asked> asked_;
  int dialogAnswer_ = IDOK;
  CSingleDocTemplate template_{IDR_MAINFRAME, RUNTIME_CLASS(CPageDoc), RUNTIME_CLASS(CMainFrame),
                               RUNTIME_CLASS(CBlankView)};
};
