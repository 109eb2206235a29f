// Every entry of the running frame's menu bar either acts or is grey.
#include <gtest/gtest.h>

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "chart/kline_page_view.h"
#include "core/code_tables.h"
#include "core/menu_items.h"
#include "frame/main_frame.h"
#include "market/report_page_view.h"
#include "pages/base_page_view.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/wnd_p.h"
#include "terminal_fixture.h"

namespace {

class MenuWalk : public TerminalFixture {
 protected:
  void SetUp() override {
    TerminalFixture::SetUp();
    RegisterReportPage();
    RegisterChartPages();
    WriteWorkingFolder();
    CopyShippedFiles({"TblCol.cfg", "Menu.Cfg", "BlkIdSys.cfg", "BlkAttr.cfg", "MenuTrade.Cfg"});
    frame_ = OpenDocument();
    ASSERT_NE(frame_, nullptr);
    ASSERT_TRUE(PumpMessagesUntil([] { return g_nZqCodes > 0 && g_nQhCodes > 0; }, kWaitMs));
  }
  void TearDown() override {
    CloseMainFrame();
    SetPageViewClass(PAGE_REPORT, nullptr);
    TerminalFixture::TearDown();
  }
  QMenuBar* Bar() const { return qobject_cast<QMainWindow*>(WidgetOf(frame_))->menuBar(); }

  struct Entry {
    std::string path;
    UINT id;
  };
  // Opens menu as a user does (its update handlers run first) and collects its enabled entries,
  // its popups' too; answers whether any entry is enabled.
  bool Walk(QMenu* menu, const std::string& path, std::vector<Entry>* enabled) {
    emit menu->aboutToShow();
    bool any = false;
    for (QAction* a : menu->actions()) {
      if (a->isSeparator()) continue;
      const std::string here = path + " > " + a->text().toStdString();
      if (a->menu() != nullptr) {
        const bool inner = Walk(a->menu(), here, enabled);
        EXPECT_EQ(a->isEnabled(), inner) << here << ": a popup is grey exactly when nothing in it acts";
        any = any || inner;
        continue;
      }
      if (!a->isEnabled()) continue;
      enabled->push_back({here, a->data().toUInt()});
      any = true;
    }
    return any;
  }

  CMainFrame* frame_ = nullptr;
};

}  // namespace

// The walk runs on the blank first page and on a report, whose own commands join the frame's.
TEST_F(MenuWalk, EveryEnabledEntryOfTheMenuBarActs) {
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) {
      ST_PageDesc report = FreshPageDesc();
      report.type = PAGE_REPORT;
      report.param = 0x8100;
      report.key.market = 0x11;
      ASSERT_EQ(frame_->GoToPage(&report), 1);
    }
    SCOPED_TRACE(pass == 0 ? "blank page" : "report");
    frame_->UpdateMenuBarNow();
    std::vector<Entry> enabled;
    for (QAction* top : Bar()->actions()) {
      if (top->menu() == nullptr) continue;
      const bool any = Walk(top->menu(), top->text().toStdString(), &enabled);
      EXPECT_EQ(top->isEnabled(), any) << top->text().toStdString() << ": a top menu with nothing to open is grey";
    }
    ASSERT_FALSE(enabled.empty());
    for (const Entry& e : enabled) {
      EXPECT_TRUE(frame_->OnCmdMsg(e.id, CN_QUERY_HANDLER, nullptr)) << e.path << " (" << e.id << ") has no handler";
      // A page entry acts when it opens its page.
      const ST_MenuItemRec* rec = FindMenuItemById(static_cast<int>(e.id));
      ST_DynamicPage page{};
      if (rec == nullptr || !DynamicPageOf(rec->kind, &page)) continue;
      frame_->SendMessage(WM_COMMAND, e.id, 0);
      auto* shown = dynamic_cast<CBasePageView*>(frame_->GetActiveView());
      ASSERT_NE(shown, nullptr) << e.path;
      EXPECT_EQ(shown->m_pageDesc.type, page.type) << e.path << " (" << e.id << ") opens no page";
    }
  }
}
