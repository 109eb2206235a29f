/*
 * Drives a Windows-style document/view framework that runs on Qt, through frame creation, command
 * routing, menus, popups, the idle loop and icon loading. The fixture lets a document template
 * build document, frame and view, then keeps both the framework's frame and the Qt main window
 * behind it, so a test can act on one side and check the other. Handlers of the test classes write
 * to one shared log, from which tests read the order of calls. An installed answerer plays the
 * user in popup menus, and posted commands arrive only once messages are pumped.
 */
#include "platform/ui/answerer.h"
#include "platform/ui/icon.h"
#include "platform/ui/icon_p.h"
#include "platform/ui/menu_p.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/win_app.h"
#include "platform/ui/wnd_p.h"
#include "res/resource.h"
#include "res/resource_table.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QEvent>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QStatusBar>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// SetUp clears it before the frame is made, so a fixture test starts with the entries of the
// creation itself.
std::vector<std::string> g_log;

class TestDoc : public CDocument {
 public:
  BOOL OnNewDocument() override {
    g_log.push_back("new document");
    return CDocument::OnNewDocument();
  }
  void OnWindow() { g_log.push_back("doc window"); }
  DECLARE_DYNCREATE(TestDoc)
  DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNCREATE(TestDoc, CDocument)
BEGIN_MESSAGE_MAP(TestDoc, CDocument)
  ON_COMMAND(ID_SAMPLE_WINDOW, OnWindow)
END_MESSAGE_MAP()

// Commands no resource names: one only the view's update handler knows, one nobody knows.
constexpr UINT ID_VIEW_UPDATE_ONLY = 0x7FF1;
constexpr UINT ID_NOBODY = 0x7FF2;

class TestView : public CView {
 public:
  // No command handler goes with this id: an update handler alone is enough to keep the item from
  // being greyed.
  void OnUpdateViewOnly(CCmdUI* ui) { ui->Enable(TRUE); }
  void OnInitialUpdate() override {
    g_log.push_back("initial update");
    CView::OnInitialUpdate();
  }
  void OnDraw(CDC* dc) override {
    dc->FillSolidRect(CRect(0, 0, 10, 10), RGB(1, 2, 3));
    ++draws;
  }
  // Lets a test tell one paint from none or several.
  int draws = 0;
  DECLARE_DYNCREATE(TestView)
  DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNCREATE(TestView, CView)
BEGIN_MESSAGE_MAP(TestView, CView)
  ON_UPDATE_COMMAND_UI(ID_VIEW_UPDATE_ONLY, OnUpdateViewOnly)
END_MESSAGE_MAP()

class TestFrame : public CFrameWnd {
 public:
  void OnNew() { g_log.push_back("frame new"); }
  void OnUpdateStatus(CCmdUI* ui) { ui->Enable(statusEnabled); }
  // Changes the text as well as the check, so finding the item under its new name shows that the
  // update was written back to the menu.
  void OnUpdateToolbar(CCmdUI* ui) {
    ui->SetCheck(0);
    ui->SetText("工具条");
  }
  void OnUpdateNew(CCmdUI* ui) { ui->Enable(newEnabled); }
  // Read by OnUpdateStatus at each update; a change does not show in the menu until the next
  // update runs.
  bool statusEnabled = true;
  bool newEnabled = true;
  DECLARE_DYNCREATE(TestFrame)
  DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNCREATE(TestFrame, CFrameWnd)
BEGIN_MESSAGE_MAP(TestFrame, CFrameWnd)
  ON_COMMAND(ID_SAMPLE_NEW, OnNew)
  ON_UPDATE_COMMAND_UI(ID_SAMPLE_STATUS, OnUpdateStatus)
  ON_UPDATE_COMMAND_UI(ID_SAMPLE_TOOLBAR, OnUpdateToolbar)
  ON_UPDATE_COMMAND_UI(ID_SAMPLE_NEW, OnUpdateNew)
END_MESSAGE_MAP()

class TestApp : public CWinApp {
 public:
  TestApp() : CWinApp("测试") {}
};

// Searches at any depth below the owner, so items inside popups are found too. The text must match
// in full, with the ampersand and the tab before the shortcut. Returns null when nothing matches.
QAction* FindAction(QWidget* menuOwner, const QString& text) {
  for (QAction* a : menuOwner->findChildren<QAction*>()) {
    if (a->text() == text) return a;
  }
  return nullptr;
}

QMenu* FindMenu(QMainWindow* main, const QString& title) {
  for (QMenu* m : main->menuBar()->findChildren<QMenu*>()) {
    if (m->title() == title) return m;
  }
  return nullptr;
}

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The resources come first, because the frame made below takes its menu from them.
    LoadResources();
    g_log.clear();
    app_.AddDocTemplate(new CSingleDocTemplate(IDR_SAMPLE_MENU, RUNTIME_CLASS(TestDoc), RUNTIME_CLASS(TestFrame), RUNTIME_CLASS(TestView)));
    // With no file named, the shell command ends in a new document, which brings the frame and
    // view with it and sets m_pMainWnd.
    CCommandLineInfo info;
    app_.ParseCommandLine(info);
    ASSERT_TRUE(app_.ProcessShellCommand(info));
    frame_ = dynamic_cast<TestFrame*>(app_.m_pMainWnd);
    ASSERT_NE(frame_, nullptr);
    main_ = qobject_cast<QMainWindow*>(WidgetOf(frame_));
    ASSERT_NE(main_, nullptr);
  }
  void TearDown() override {
    // The answerer goes first: the lambdas that tests install capture their locals, which no
    // longer exist here.
    SetAnswerer(nullptr);
    // A test may have closed the frame itself, which leaves m_pMainWnd null.
    if (app_.m_pMainWnd) app_.m_pMainWnd->SendMessage(WM_CLOSE);
    PumpMessages();
  }
  TestApp app_;
  // Neither pointer may be used after the frame has been closed, since closing ends the frame and
  // its widget.
  TestFrame* frame_ = nullptr;
  QMainWindow* main_ = nullptr;
};

// The log must match in full: the document is initialised before the view gets its first update,
// and nothing else is logged.
TEST_F(FrameTest, TemplateMakesDocumentFrameAndViewInOrder) {
  EXPECT_EQ(g_log, (std::vector<std::string>{"new document", "initial update"}));
  auto* doc = dynamic_cast<TestDoc*>(frame_->GetActiveDocument());
  ASSERT_NE(doc, nullptr);
  // GetNextView moves pos on, so a null pos after one call means that the document has a single
  // view.
  POSITION pos = doc->GetFirstViewPosition();
  auto* view = dynamic_cast<TestView*>(doc->GetNextView(pos));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(pos, nullptr);
  EXPECT_EQ(view, frame_->GetActiveView());
  EXPECT_EQ(view->GetDocument(), doc);
  EXPECT_EQ(view->GetParentFrame(), frame_);
  EXPECT_EQ(main_->centralWidget(), WidgetOf(view));
  EXPECT_TRUE(frame_->IsWindowVisible());
  // Paints at once, without pumping. A count of exactly 1 also shows that nothing was painted
  // earlier.
  view->UpdateWindow();
  EXPECT_EQ(view->draws, 1) << "WM_PAINT reaches OnDraw";

  // Taken before the close, because the view can't be asked for it afterwards, while IsWindow
  // needs only the handle.
  HWND viewHandle = view->GetSafeHwnd();
  frame_->SendMessage(WM_CLOSE);
  EXPECT_FALSE(IsWindow(viewHandle));
  EXPECT_EQ(app_.m_pMainWnd, nullptr) << "the frame, its view and the document are gone";
}

// TestFrame has no entry for the window command and TestDoc none for the new command, so each must
// travel along the route to its own handler.
TEST_F(FrameTest, MenuCommandsRouteToViewDocumentThenFrame) {
  EXPECT_NE(FindMenu(main_, QString::fromUtf16(u"文件(&F)")), nullptr);
  QAction* newItem = FindAction(main_->menuBar(), QString::fromUtf16(u"新建(&N)\tCtrl+N"));
  ASSERT_NE(newItem, nullptr);
  newItem->trigger();
  QAction* window = FindAction(main_->menuBar(), QString::fromUtf16(u"新窗口"));
  ASSERT_NE(window, nullptr);
  window->trigger();
  // The creation entries are still in the log, so only the last two count: the item triggered
  // first is second to last.
  EXPECT_EQ(g_log.back(), "doc window");
  EXPECT_EQ(g_log[g_log.size() - 2], "frame new");
}

TEST_F(FrameTest, AcceleratorsSendCommands) {
  std::vector<QString> keys;
  for (QShortcut* s : main_->findChildren<QShortcut*>()) keys.push_back(s->key().toString());
  EXPECT_EQ(keys, (std::vector<QString>{QStringLiteral("Ctrl+N"), QStringLiteral("F12")}));
  g_log.clear();
  // Emitting the signal replaces a key press, so the test needs no keyboard focus. Both loops walk
  // the shortcuts in the same order: Ctrl+N gives "frame new" and F12 gives "doc window".
  for (QShortcut* s : main_->findChildren<QShortcut*>()) emit s->activated();
  EXPECT_EQ(g_log, (std::vector<std::string>{"frame new", "doc window"}));
}

TEST_F(FrameTest, UpdateHandlersRunBeforeAPopupOpens) {
  QMenu* view = FindMenu(main_, QString::fromUtf16(u"查看(&V)"));
  ASSERT_NE(view, nullptr);
  frame_->statusEnabled = false;
  // The resource starts this item greyed. Enabling it by hand first means that the grey found
  // below can come only from the update handler.
  frame_->GetMenu()->EnableMenuItem(ID_SAMPLE_STATUS, MF_ENABLED);
  // Qt emits this just before a menu opens; emitting it here runs the update without showing a
  // popup.
  emit view->aboutToShow();
  QAction* status = FindAction(view, QString::fromUtf16(u"状态栏(&S)"));
  ASSERT_NE(status, nullptr);
  EXPECT_FALSE(status->isEnabled());
  // The framework's menu and the Qt action must agree on the state.
  EXPECT_EQ(frame_->GetMenu()->GetMenuState(ID_SAMPLE_STATUS, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
  QAction* toolbar = FindAction(view, QString::fromUtf16(u"工具条"));
  ASSERT_NE(toolbar, nullptr) << "SetText renamed the item";
  EXPECT_FALSE(toolbar->isChecked());

  frame_->statusEnabled = true;
  emit view->aboutToShow();
  EXPECT_TRUE(FindAction(view, QString::fromUtf16(u"状态栏(&S)"))->isEnabled());
}

// With TPM_RETURNCMD the chosen id is the return value; without it the call returns TRUE and the
// command is posted to the frame.
TEST_F(FrameTest, PopupMenuThroughTheAnswererUpdatesAndPostsTheChoice) {
  CMenu menu;
  ASSERT_TRUE(menu.LoadMenu(IDR_SAMPLE_MENU));
  CMenu* popup = menu.GetSubMenu(0);
  ASSERT_NE(popup, nullptr);
  frame_->newEnabled = false;
  std::vector<UINT> seenState;
  SetAnswerer([&](const AnswerRequest& r) {
    EXPECT_EQ(r.kind, AnswerKind::kPopupMenu);
    // Reads the state at the moment the user would see the menu, which is after the update
    // handlers.
    seenState.push_back(r.menu->GetMenuState(ID_SAMPLE_NEW, MF_BYCOMMAND));
    return static_cast<int>(ID_SAMPLE_NEW);
  });
  EXPECT_EQ(popup->TrackPopupMenu(TPM_RETURNCMD, 0, 0, frame_), static_cast<BOOL>(ID_SAMPLE_NEW));
  ASSERT_EQ(seenState.size(), 1u);
  EXPECT_EQ(seenState[0] & MF_GRAYED, MF_GRAYED) << "the update handler ran first";
  g_log.clear();
  EXPECT_TRUE(popup->TrackPopupMenu(TPM_LEFTALIGN, 0, 0, frame_));
  EXPECT_TRUE(g_log.empty()) << "posted, not sent";
  PumpMessages();
  // The single entry also shows that the earlier TPM_RETURNCMD call posted nothing, as its command
  // would have arrived here too.
  EXPECT_EQ(g_log, (std::vector<std::string>{"frame new"}));
}

// A popup greys what the routing of the window tracking it takes no handler for: a view's (view,
// then document) or a frame's (the active view, the frame, then the application).
TEST_F(FrameTest, APopupTrackedByAViewGreysTheCommandsItsRoutingDoesNotTake) {
  CView* view = frame_->GetActiveView();
  ASSERT_NE(view, nullptr);
  const struct {
    UINT id;
    bool greyedByView;
    bool greyedByFrame;
  } cases[] = {
      {ID_SAMPLE_WINDOW, false, false},    // the document's command
      {ID_VIEW_UPDATE_ONLY, false, false}, // the view's update handler decides
      {ID_SAMPLE_NEW, true, false},        // the frame's command, outside the view's routing
      {ID_NOBODY, true, true},
  };
  for (CWnd* owner : {static_cast<CWnd*>(view), static_cast<CWnd*>(frame_)}) {
    SCOPED_TRACE(owner == view ? "view" : "frame");
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    // The items are added enabled, so a greyed one was greyed by the update.
    for (const auto& c : cases) menu.AppendMenu(MF_STRING, c.id, "x");
    std::vector<UINT> states;
    SetAnswerer([&](const AnswerRequest& r) {
      for (const auto& c : cases) states.push_back(r.menu->GetMenuState(c.id, MF_BYCOMMAND) & MF_GRAYED);
      // Zero means that nothing was chosen, so no command follows.
      return 0;
    });
    menu.TrackPopupMenu(TPM_RETURNCMD, 0, 0, owner);
    // One state per case also proves that the answerer was asked exactly once.
    ASSERT_EQ(states.size(), std::size(cases));
    for (size_t i = 0; i < states.size(); ++i) {
      const bool greyed = owner == view ? cases[i].greyedByView : cases[i].greyedByFrame;
      // ID_SAMPLE_NEW tells the two owners apart: greyed under the view, enabled under the frame.
      EXPECT_EQ(states[i], greyed ? MF_GRAYED : 0u) << cases[i].id;
    }
    // A popup inside it runs the same update through the owner when it opens.
    CMenu sub;
    ASSERT_TRUE(sub.CreatePopupMenu());
    for (const auto& c : cases) sub.AppendMenu(MF_STRING, c.id, "x");
    UpdateMenuItems(sub.m_hMenu, owner);
    for (const auto& c : cases) {
      const bool greyed = owner == view ? c.greyedByView : c.greyedByFrame;
      EXPECT_EQ(sub.GetMenuState(c.id, MF_BYCOMMAND) & MF_GRAYED, greyed ? MF_GRAYED : 0u) << "popup " << c.id;
    }
  }
}

// Windows keeps the menu bar out of a frame's client area; here the status bar lies outside too.
// A child placed in the frame's client coordinates lands where the frame maps them.
TEST_F(FrameTest, ChildrenOfTheFrameArePlacedInItsClientCoordinates) {
  frame_->MoveWindow(10, 20, 640, 480);
  PumpMessages();
  CRect client;
  frame_->GetClientRect(&client);
  CRect window;
  frame_->GetWindowRect(&window);
  // MoveWindow takes a size but CRect holds edges: 10 + 640 = 650 and 20 + 480 = 500.
  EXPECT_EQ(window, CRect(10, 20, 650, 500)) << "the window's rectangle holds its frame";
  EXPECT_EQ(client, CRect(0, 0, main_->width(), main_->height() - main_->menuBar()->height() - main_->statusBar()->height()));
  CWnd child;
  ASSERT_TRUE(child.Create(nullptr, nullptr, WS_VISIBLE, CRect(5, 6, 25, 16), frame_, 77));
  // Compares in screen coordinates. The frame itself maps the wanted client point, so the test
  // need not know how far the menu bar shifts the client area.
  auto placedAt = [&](int x, int y) {
    CRect window;
    child.GetWindowRect(&window);
    CPoint want(x, y);
    frame_->ClientToScreen(&want);
    return window.TopLeft() == want;
  };
  EXPECT_TRUE(placedAt(5, 6));
  // Width 20 and height 10 repeat the size given at creation, where the edges ran from 5 to 25 and
  // from 6 to 16.
  child.MoveWindow(7, 8, 20, 10);
  EXPECT_TRUE(placedAt(7, 8));
  child.DestroyWindow();
}

TEST(MenuTest, EditingByPositionAndByCommand) {
  LoadResources();
  CMenu menu;
  ASSERT_TRUE(menu.LoadMenu(IDR_SAMPLE_MENU));
  EXPECT_FALSE(CMenu().LoadMenu(12345));
  ASSERT_EQ(menu.GetMenuItemCount(), 2);
  // All ones marks an item that opens a popup and has no command id; a separator gives 0 instead.
  EXPECT_EQ(menu.GetMenuItemID(0), 0xFFFFFFFFu);
  CMenu* file = menu.GetSubMenu(0);
  ASSERT_EQ(file->GetMenuItemCount(), 3);
  EXPECT_EQ(file->GetMenuItemID(0), ID_SAMPLE_NEW);
  EXPECT_EQ(file->GetMenuItemID(1), 0u) << "separator";
  CString text;
  menu.GetMenuString(ID_SAMPLE_WINDOW, text, MF_BYCOMMAND);
  EXPECT_EQ(text, "新窗口") << "by command searches popups";
  menu.GetMenuString(1, text, MF_BYPOSITION);
  EXPECT_EQ(text, "查看(&V)");

  // CheckMenuItem and EnableMenuItem return the state before the change, or all ones when no item
  // has the id. The toolbar item therefore starts checked and the status item greyed.
  EXPECT_EQ(menu.CheckMenuItem(ID_SAMPLE_TOOLBAR, MF_UNCHECKED), MF_CHECKED);
  EXPECT_EQ(menu.GetMenuState(ID_SAMPLE_TOOLBAR, MF_BYCOMMAND) & MF_CHECKED, 0u);
  EXPECT_EQ(menu.EnableMenuItem(ID_SAMPLE_STATUS, MF_ENABLED), MF_GRAYED);
  EXPECT_EQ(menu.EnableMenuItem(4242, MF_GRAYED), 0xFFFFFFFFu);

  // The popup starts as new, separator, exit. 500 goes in at position 1, 501 just before exit and
  // 502 at the end; ModifyMenu then turns 500 into 503 without moving it.
  ASSERT_TRUE(file->InsertMenu(1, MF_BYPOSITION | MF_STRING, 500, "插入"));
  ASSERT_TRUE(file->InsertMenu(ID_SAMPLE_EXIT, MF_BYCOMMAND | MF_STRING, 501, "之前"));
  ASSERT_TRUE(file->AppendMenu(MF_STRING, 502, "最后"));
  ASSERT_TRUE(file->ModifyMenu(500, MF_BYCOMMAND | MF_STRING, 503, "改过"));
  std::vector<UINT> ids;
  for (int i = 0; i < file->GetMenuItemCount(); ++i) ids.push_back(file->GetMenuItemID(i));
  EXPECT_EQ(ids, (std::vector<UINT>{ID_SAMPLE_NEW, 503, 0, 501, ID_SAMPLE_EXIT, 502}));
  EXPECT_TRUE(file->DeleteMenu(503, MF_BYCOMMAND));
  EXPECT_TRUE(file->RemoveMenu(0, MF_BYPOSITION));
  EXPECT_FALSE(file->RemoveMenu(9999, MF_BYCOMMAND));
  // Six items less the two removed; the failed removal changes nothing.
  EXPECT_EQ(file->GetMenuItemCount(), 4);

  CMenu popup;
  ASSERT_TRUE(popup.CreatePopupMenu());
  popup.AppendMenu(MF_STRING, 600, "甲");
  // Detach gives up the handle, so the local CMenu does not destroy the popup that the menu now
  // holds.
  ASSERT_TRUE(menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(popup.Detach()), "新菜单"));
  EXPECT_EQ(menu.GetSubMenu(2)->GetMenuItemID(0), 600u) << "the menu owns the popup now";
}

}  // namespace

namespace {

class IdleApp : public CWinApp {
 public:
  BOOL OnIdle(LONG lCount) override {
    ++idleCalls;
    maxCount = std::max(maxCount, static_cast<int>(lCount));
    // Asks to be called again twice, then closes the main window, which ends the loop.
    if (lCount < 2) return TRUE;
    // Posted, so the window closes from the loop and not inside this call. The pointer is null if
    // idle time comes again after the close.
    if (m_pMainWnd) m_pMainWnd->PostMessage(WM_CLOSE);
    return FALSE;
  }
  int idleCalls = 0;
  int maxCount = 0;
};

TEST(WinAppTest, RunCallsOnIdleAndEndsWithTheMainFrame) {
  LoadResources();
  IdleApp app;
  EXPECT_EQ(AfxGetApp(), &app);
  app.AddDocTemplate(new CSingleDocTemplate(IDR_SAMPLE_MENU, RUNTIME_CLASS(TestDoc), RUNTIME_CLASS(TestFrame), RUNTIME_CLASS(TestView)));
  app.OnFileNew();
  ASSERT_NE(app.m_pMainWnd, nullptr);
  EXPECT_EQ(AfxGetMainWnd(), app.m_pMainWnd);
  app.m_pMainWnd->ShowWindow(SW_SHOWMAXIMIZED);
  EXPECT_TRUE(WidgetOf(app.m_pMainWnd)->isMaximized());
  EXPECT_EQ(app.Run(), 0);
  EXPECT_EQ(app.m_pMainWnd, nullptr);
  // A lower bound, because messages handled in between can start another idle round. Counts 0 and
  // 1 ask for more and count 2 closes the window, so the highest count is exactly 2.
  EXPECT_GE(app.idleCalls, 3);
  EXPECT_EQ(app.maxCount, 2);
}

// The main window opens once, the way the application asks: shown first at its creation size it
// would flash there under a window manager and be laid out twice.
TEST(WinAppTest, TheMainWindowIsFirstShownAsTheApplicationAsks) {
  class ShowWatch : public QObject {
   public:
    std::vector<bool> maximized;  // at each show of a frame window

   protected:
    // Installed on the application, it sees the events of all objects and so picks out shows of
    // main windows. Returning false lets each event go on to its receiver.
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::Show && qobject_cast<QMainWindow*>(o) != nullptr)
        maximized.push_back(static_cast<QWidget*>(o)->isMaximized());
      return false;
    }
  };
  LoadResources();
  TestApp app;
  // Must be set before OnFileNew, during which the frame is shown.
  app.m_nCmdShow = SW_SHOWMAXIMIZED;
  app.AddDocTemplate(new CSingleDocTemplate(IDR_SAMPLE_MENU, RUNTIME_CLASS(TestDoc), RUNTIME_CLASS(TestFrame), RUNTIME_CLASS(TestView)));
  ShowWatch watch;
  qApp->installEventFilter(&watch);
  app.OnFileNew();
  qApp->removeEventFilter(&watch);
  ASSERT_NE(app.m_pMainWnd, nullptr);
  // One entry means one show, and true means the window was already maximized at that moment.
  EXPECT_EQ(watch.maximized, std::vector<bool>{true});
  app.m_pMainWnd->SendMessage(WM_CLOSE);
  PumpMessages();
}

}  // namespace

namespace {

// An icon file of the given images, put together from the single-image files Qt writes.
QByteArray IconFileOf(const std::vector<QImage>& images) {
  // An icon file is a 6-byte header, a 16-byte entry per image and then the image data. The
  // header's type is 1 for icons, and the count is written to its low byte only, so the list must
  // stay short.
  QByteArray head(6, '\0'), entries, data;
  head[2] = 1;
  head[4] = static_cast<char>(images.size());
  // For two images the data starts at 6 + 32 = 38.
  const int firstData = 6 + 16 * static_cast<int>(images.size());
  for (const QImage& image : images) {
    QByteArray one;
    QBuffer buffer(&one);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "ICO"));
    // In a single-image file the entry follows the header at byte 6 and the data starts at 6 + 16
    // = 22.
    QByteArray entry = one.mid(6, 16);
    quint32 offset = static_cast<quint32>(firstData + data.size());
    // Only the offset differs from the single file. It takes the last four bytes of the entry,
    // lowest byte first, and counts from the start of the file.
    for (int i = 0; i < 4; ++i) entry[12 + i] = static_cast<char>((offset >> (8 * i)) & 0xFF);
    entries += entry;
    data += one.mid(22);
  }
  return head + entries + data;
}

QImage Filled(int size, QRgb colour) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(colour);
  return image;
}

}  // namespace

TEST(IconTest, FileIconsTakeTheSizeAskedForOrScaleTheFirst) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("two.ico");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The 32-pixel image comes first, so a request for 24, which neither image meets, must give red;
  // choosing the smaller image would give blue.
  file.write(IconFileOf({Filled(32, qRgb(255, 0, 0)), Filled(16, qRgb(0, 0, 255))}));
  // Closing writes out buffered data before the loader opens the file by name.
  file.close();
  const std::string name = path.toStdString();
  const struct {
    int size;
    QRgb colour;
  } cases[] = {{16, qRgb(0, 0, 255)}, {32, qRgb(255, 0, 0)}, {24, qRgb(255, 0, 0)}};
  for (const auto& c : cases) {
    HICON icon = LoadIconFile(name.c_str(), c.size, c.size);
    ASSERT_NE(icon, nullptr) << c.size;
    QImage image = icon->pixmap.toImage();
    EXPECT_EQ(image.size(), QSize(c.size, c.size));
    // Each image has a single colour, so the middle pixel tells which one was used.
    EXPECT_EQ(image.pixel(c.size / 2, c.size / 2), c.colour) << c.size;
    EXPECT_TRUE(DestroyIcon(icon));
  }
  EXPECT_EQ(LoadIconFile((name + ".missing").c_str(), 16, 16), nullptr);
}
