// The application object, the single-document template and the program's entry into the event loop.
#pragma once

#include "platform/ui/frame.h"

#include <memory>
#include <vector>

// The standard file commands of the application's map.
constexpr UINT ID_FILE_NEW = 0xE100;
constexpr UINT ID_FILE_OPEN = 0xE101;

class CDocTemplate : public CCmdTarget {
 public:
  CDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass, CRuntimeClass* pViewClass);
  virtual CDocument* OpenDocumentFile(LPCSTR lpszPathName, BOOL bMakeVisible = TRUE) = 0;
  virtual void RemoveDocument(CDocument* pDoc);
  CDocument* CreateNewDocument();
  // A frame with a view of pDoc; NULL when the frame could not be made.
  CFrameWnd* CreateNewFrame(CDocument* pDoc);
  void InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible = TRUE);

  UINT m_nIDResource;
  CRuntimeClass* m_pDocClass;
  CRuntimeClass* m_pFrameClass;
  CRuntimeClass* m_pViewClass;
};

// One document at a time, in one frame.
class CSingleDocTemplate : public CDocTemplate {
 public:
  using CDocTemplate::CDocTemplate;
  ~CSingleDocTemplate() override;
  // A new document in a new frame, or the present document renewed (from lpszPathName when one is
  // given) in its frame, whose views are then updated as at the start.
  CDocument* OpenDocumentFile(LPCSTR lpszPathName, BOOL bMakeVisible = TRUE) override;
  void RemoveDocument(CDocument* pDoc) override;
  CDocument* GetOnlyDocument() const { return m_pOnlyDoc; }

 protected:
  CDocument* m_pOnlyDoc = nullptr;
};

struct CCommandLineInfo {
  enum { FileNew, FileNothing } m_nShellCommand = FileNew;
};

class CWinApp : public CCmdTarget {
 public:
  explicit CWinApp(LPCSTR lpszAppName = nullptr);
  ~CWinApp() override;

  virtual BOOL InitInstance() { return TRUE; }
  virtual int ExitInstance() { return 0; }
  // The event loop, until PostQuitMessage (the main frame's destruction posts it); then
  // ExitInstance. OnIdle runs each time the queue runs dry, again while it answers TRUE.
  virtual int Run();
  virtual BOOL OnIdle(LONG lCount);

  // The application owns its templates.
  void AddDocTemplate(CDocTemplate* pTemplate);
  // The handlers of ID_FILE_NEW and ID_FILE_OPEN for an application's map: a new document, or the
  // file the user names opened in the first template.
  void OnFileNew();
  void OnFileOpen();
  virtual CDocument* OpenDocumentFile(LPCSTR lpszFileName);
  void ParseCommandLine(CCommandLineInfo& rCmdInfo);
  // The program's cursor and icon resources, and the standard cursors (IDC_ values).
  HCURSOR LoadCursor(UINT nIDResource) const { return ::LoadCursor(AfxGetResourceHandle(), nIDResource); }
  HCURSOR LoadStandardCursor(UINT nIDCursor) const { return ::LoadCursor(nullptr, nIDCursor); }
  HICON LoadIcon(UINT nIDResource) const { return LoadIconResource(nIDResource); }
  BOOL ProcessShellCommand(CCommandLineInfo& rCmdInfo);

  CWnd* m_pMainWnd = nullptr;
  CString m_strAppName;
  int m_nCmdShow = SW_SHOWNORMAL;

 private:
  std::vector<std::unique_ptr<CDocTemplate>> m_templates;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
// Ends the event loop of Run (or of a running Qt loop) with nExitCode.
void PostQuitMessage(int nExitCode);
// InitInstance, then Run; a refused InitInstance ends with ExitInstance's code, and never with 0.
int RunWinApp(CWinApp* app);
// The program's main: makes the Qt application, then RunWinApp of the one CWinApp.
int AfxWinMain(int argc, char** argv);
// Qt's own dialogs and controls (the file dialog's places, columns and buttons) speak the given
// language of the system's Qt translations ("zh_CN"); FALSE when they are not installed. Once.
BOOL InstallQtTranslations(const char* language);
