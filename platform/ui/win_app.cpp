/*
 * Starts the program, runs the event loop and opens documents through templates. A CWinApp
 * registers itself in g_app when constructed, so one must exist before AfxWinMain, which makes the
 * QApplication and then has RunWinApp call InitInstance and, unless that is refused, Run. Commands
 * to open or renew a document go to the first template, which makes the document first and then
 * its frame. Document and template hold plain pointers to each other, so RemoveDocument and the
 * template's destructor clear them.
 */
#include "platform/ui/win_app.h"

#include "platform/ui/answerer.h"
#include "platform/ui/gbk_p.h"
#include "platform/ui/idle_p.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/start_warmup_p.h"
#include "platform/ui/wnd_p.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace {
CWinApp* g_app = nullptr;
}  // namespace

CWinApp* AfxGetApp() { return g_app; }

CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }

void PostQuitMessage(int nExitCode) {
  if (QCoreApplication* app = QCoreApplication::instance()) {
    // QCoreApplication::exit does nothing while no loop runs; queued, the call waits for the loop,
    // so a quit posted during InitInstance still ends Run.
    QMetaObject::invokeMethod(app, [nExitCode] { QCoreApplication::exit(nExitCode); }, Qt::QueuedConnection);
  }
}

CDocTemplate::CDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass, CRuntimeClass* pViewClass)
    : m_nIDResource(nIDResource), m_pDocClass(pDocClass), m_pFrameClass(pFrameClass), m_pViewClass(pViewClass) {}

void CDocTemplate::RemoveDocument(CDocument* pDoc) {
  if (pDoc && pDoc->m_pDocTemplate == this) pDoc->m_pDocTemplate = nullptr;
}

CDocument* CDocTemplate::CreateNewDocument() {
  auto* doc = m_pDocClass ? dynamic_cast<CDocument*>(m_pDocClass->CreateObject()) : nullptr;
  if (doc) doc->m_pDocTemplate = this;
  return doc;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* pDoc) {
  auto* frame = m_pFrameClass ? dynamic_cast<CFrameWnd*>(m_pFrameClass->CreateObject()) : nullptr;
  if (frame == nullptr) return nullptr;
  CCreateContext context;
  context.m_pNewViewClass = m_pViewClass;
  context.m_pCurrentDoc = pDoc;
  context.m_pNewDocTemplate = this;
  // A frame whose creation was refused has destroyed, and so deleted, itself.
  return frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context) ? frame : nullptr;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible) {
  if (pFrame) pFrame->InitialUpdateFrame(pDoc, bMakeVisible);
}

CSingleDocTemplate::~CSingleDocTemplate() {
  if (m_pOnlyDoc) m_pOnlyDoc->m_pDocTemplate = nullptr;
}

CDocument* CSingleDocTemplate::OpenDocumentFile(LPCSTR lpszPathName, BOOL bMakeVisible) {
  if (CDocument* doc = m_pOnlyDoc) {
    BOOL renewed = lpszPathName ? doc->OnOpenDocument(lpszPathName) : doc->OnNewDocument();
    if (!renewed) return nullptr;
    // The handlers above may have closed the document; the frame is looked up again.
    if (m_pOnlyDoc != doc) return nullptr;
    POSITION pos = doc->GetFirstViewPosition();
    CView* view = doc->GetNextView(pos);
    if (CFrameWnd* frame = view ? view->GetParentFrame() : nullptr) InitialUpdateFrame(frame, doc, bMakeVisible);
    return doc;
  }
  CDocument* doc = CreateNewDocument();
  if (doc == nullptr) return nullptr;
  m_pOnlyDoc = doc;
  CFrameWnd* frame = CreateNewFrame(doc);
  if (frame == nullptr) {
    m_pOnlyDoc = nullptr;
    delete doc;
    return nullptr;
  }
  // OnNewDocument may destroy the frame and leave the pointer dangling, so the handle is taken
  // first and tested afterwards.
  HWND hFrame = frame->GetSafeHwnd();
  if (!doc->OnNewDocument()) {
    if (IsWindow(hFrame)) frame->DestroyWindow();
    // Destroying the frame may already have removed the document through RemoveDocument, which
    // clears m_pOnlyDoc, so it is deleted here only while it is still the template's.
    if (m_pOnlyDoc == doc) {
      m_pOnlyDoc = nullptr;
      delete doc;
    }
    return nullptr;
  }
  CWinApp* app = AfxGetApp();
  // Set before the initial update, so that code run by the update already finds AfxGetMainWnd.
  // Later frames do not replace a main window that is set.
  if (app && app->m_pMainWnd == nullptr) app->m_pMainWnd = frame;
  InitialUpdateFrame(frame, doc, bMakeVisible);
  return doc;
}

void CSingleDocTemplate::RemoveDocument(CDocument* pDoc) {
  CDocTemplate::RemoveDocument(pDoc);
  if (pDoc == m_pOnlyDoc) m_pOnlyDoc = nullptr;
}

CWinApp::CWinApp(LPCSTR lpszAppName) : m_strAppName(lpszAppName) { g_app = this; }

CWinApp::~CWinApp() {
  if (g_app == this) g_app = nullptr;
}

BOOL CWinApp::OnIdle(LONG) { return FALSE; }

int CWinApp::Run() {
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  QMetaObject::Connection idle;
  if (dispatcher) {
    idle = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [this] {
      // Idle work may be long, but it is capped so that a handler answering TRUE forever cannot
      // starve the queue.
      PaintPendingWindows();
      // n counts the rounds from 0, so OnIdle runs at most 1000 times, with 0 to 999, before the
      // loop may block.
      for (LONG n = 0; n < 1000 && OnIdle(n); ++n) {
      }
    });
  }
  int code = QCoreApplication::instance() ? QCoreApplication::exec() : 0;
  // The lambda holds this and has no context object, so it is disconnected by hand, and before
  // ExitInstance, to keep idle work out of the shutdown.
  QObject::disconnect(idle);
  int exit = ExitInstance();
  // The loop's code wins unless it is 0: PostQuitMessage(3) returns 3 whatever ExitInstance says,
  // while 0 with an ExitInstance of 5 returns 5.
  return code != 0 ? code : exit;
}

void CWinApp::AddDocTemplate(CDocTemplate* pTemplate) {
  if (pTemplate) m_templates.emplace_back(pTemplate);
}

void CWinApp::OnFileNew() {
  if (!m_templates.empty()) m_templates.front()->OpenDocumentFile(nullptr);
}

void CWinApp::OnFileOpen() {
  CString name;
  if (PromptOpenFileName(name, "打开")) OpenDocumentFile(name);
}

CDocument* CWinApp::OpenDocumentFile(LPCSTR lpszFileName) {
  return m_templates.empty() ? nullptr : m_templates.front()->OpenDocumentFile(lpszFileName);
}

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo) { rCmdInfo.m_nShellCommand = CCommandLineInfo::FileNew; }

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& rCmdInfo) {
  if (rCmdInfo.m_nShellCommand == CCommandLineInfo::FileNew) {
    OnFileNew();
    // OnFileNew returns nothing, so success is read from the main window, which the first opened
    // document sets.
    return m_pMainWnd != nullptr;
  }
  return TRUE;
}

void EnsureWidgetApplication() {
  if (QCoreApplication::instance() != nullptr) return;
  // QApplication keeps references to argc and argv for its whole life, so they are static.
  static int argc = 1;
  static char name[] = "shuohe";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
}

int RunWinApp(CWinApp* app) {
  if (app == nullptr) return 1;
  if (!app->InitInstance()) {
    // A start that was refused is a failure to whoever started the program.
    int code = app->ExitInstance();
    return code != 0 ? code : 1;
  }
  return app->Run();
}

int AfxWinMain(int argc, char** argv) {
  CWinApp* app = AfxGetApp();
  if (app == nullptr) return 1;
  // Locals are destroyed in reverse order, qapp before warmup, so Join is called by hand while the
  // application still exists.
  StartWarmup warmup;
  QApplication qapp(argc, argv);
  warmup.ApplicationReady();
  QApplication::setQuitOnLastWindowClosed(false);
  if (!app->m_strAppName.IsEmpty()) QApplication::setApplicationDisplayName(GbkToQString(app->m_strAppName));
  const int code = RunWinApp(app);
  warmup.Join();
  return code;
}

BOOL InstallQtTranslations(const char* language) {
  static QTranslator* installed = nullptr;
  // After one success every call returns TRUE, whatever language it names; a failed call leaves
  // installed null and may be tried again.
  if (installed != nullptr) return TRUE;
  if (qApp == nullptr || language == nullptr) return FALSE;
  auto* translator = new QTranslator(qApp);
  if (!translator->load(QStringLiteral("qtbase_") + QString::fromLatin1(language),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
      !QCoreApplication::installTranslator(translator)) {
    delete translator;
    return FALSE;
  }
  installed = translator;
  return TRUE;
}
