// The document, the view and the frame window, and the run-time classes that create them.
#pragma once

#include "platform/afx/list.h"
#include "platform/afx/object.h"
#include "platform/ui/dc.h"
#include "platform/ui/menu.h"
#include "platform/ui/wnd.h"

#include <vector>

class CDocument;
class CDocTemplate;
class CFrameWnd;
class CControlBar;
class CView;
class CPrintInfo;
class CPreviewView;

// The standard print commands a view maps to OnFilePrint and OnFilePrintPreview.
constexpr UINT ID_FILE_PRINT = 0xE107;
constexpr UINT ID_FILE_PRINT_DIRECT = 0xE108;
constexpr UINT ID_FILE_PRINT_PREVIEW = 0xE109;

// What a frame needs to make its view for a document.
struct CCreateContext {
  CRuntimeClass* m_pNewViewClass = nullptr;
  CDocument* m_pCurrentDoc = nullptr;
  CDocTemplate* m_pNewDocTemplate = nullptr;
  CView* m_pLastView = nullptr;
  CFrameWnd* m_pCurrentFrame = nullptr;
};

constexpr UINT AFX_IDW_PANE_FIRST = 0xE900;
constexpr DWORD FWS_ADDTOTITLE = 0x00008000;

class CDocument : public CCmdTarget {
  DECLARE_DYNAMIC(CDocument)

 public:
  CDocument() = default;
  ~CDocument() override;

  virtual BOOL OnNewDocument();
  // The file must open for reading (else a message and FALSE); the contents are emptied, as a
  // document that keeps nothing in its file has nothing to read.
  virtual BOOL OnOpenDocument(LPCSTR lpszPathName);
  virtual void DeleteContents() {}
  // Destroys the frames of the document's views, then the document when m_bAutoDelete.
  virtual void OnCloseDocument();

  void AddView(CView* pView);
  void RemoveView(CView* pView);
  POSITION GetFirstViewPosition() const;
  // The view at pos; pos moves to the next one (NULL after the last).
  CView* GetNextView(POSITION& pos) const;
  void UpdateAllViews(CView* pSender, LPARAM lHint = 0, CObject* pHint = nullptr);

  const CString& GetTitle() const { return m_strTitle; }
  virtual void SetTitle(LPCSTR lpszTitle) { m_strTitle = lpszTitle; }
  CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }

  CDocTemplate* m_pDocTemplate = nullptr;
  BOOL m_bAutoDelete = TRUE;

 protected:
  CString m_strTitle;
  std::vector<CView*> m_viewList;
};

// A view lives on the heap and deletes itself when its window is destroyed.
class CView : public CWnd {
  DECLARE_DYNAMIC(CView)

 public:
  ~CView() override;
  CDocument* GetDocument() const { return m_pDocument; }
  // Draws the view; WM_PAINT calls it with a CPaintDC prepared by OnPrepareDC.
  virtual void OnDraw(CDC*) {}
  virtual void OnInitialUpdate();
  // By default invalidates the whole view.
  virtual void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint);
  // Whether a document item is selected in the view; none is by default.
  virtual BOOL IsSelected(const CObject* pDocItem) const;
  // Sets the DC up before drawing or printing a page. While printing, the base lets a job of
  // unknown length (maximum page 0xFFFF) print only its first page.
  virtual void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo = nullptr);
  // The frame tells the view it was activated or deactivated; an activated view takes the focus.
  virtual void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView);
  // The view before printing or previewing: the base asks for the printer (DoPreparePrinting).
  // FALSE cancels the job.
  virtual BOOL OnPreparePrinting(CPrintInfo* pInfo);
  virtual void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo);
  // One page; the base draws the view with OnDraw.
  virtual void OnPrint(CDC* pDC, CPrintInfo* pInfo);
  virtual void OnEndPrinting(CDC* pDC, CPrintInfo* pInfo);
  // The preview window closed; the base ends the job with OnEndPrinting.
  virtual void OnEndPrintPreview(CDC* pDC, CPrintInfo* pInfo, POINT point, CPreviewView* pView);
  // The view first, then its document.
  BOOL OnCmdMsg(UINT nID, UINT nCode, CCmdUI* pCmdUI) override;

  // Prints through the printer the user (or the answerer) chooses, or, run by the command
  // ID_FILE_PRINT_DIRECT, on the default printer without asking; previews in a preview window
  // (the answerer closes it at once, after the pages were drawn).
  void OnFilePrint();
  void OnFilePrintPreview();

  CDocument* m_pDocument = nullptr;

 protected:
  // The print dialog for a print job (with the answerer: AnswerKind::kPrint); a preview and a
  // direct print need none. FALSE when the user cancelled.
  BOOL DoPreparePrinting(CPrintInfo* pInfo);
  // Joins the document of the creation context.
  int OnCreate(LPCREATESTRUCT lpCreateStruct);
  void OnPaint();
  void PostNcDestroy() override;
  DECLARE_MESSAGE_MAP()
};

// A top-level window on QMainWindow with a menu bar, the view in the middle and a status bar. It
// lives on the heap and deletes itself when destroyed; the application's main frame ends the
// event loop then.
class CFrameWnd : public CWnd {
  DECLARE_DYNAMIC(CFrameWnd)

 public:
  CFrameWnd() = default;
  ~CFrameWnd() override;

  // Loads menu, accelerators and icon nIDResource (when the tables exist), creates the window and,
  // through WM_CREATE, the client windows of pContext. An accelerator sends WM_COMMAND with code 1.
  virtual BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                         CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr);
  CWnd* CreateView(CCreateContext* pContext, UINT nID = AFX_IDW_PANE_FIRST);
  // Makes the AFX_IDW_PANE_FIRST child the window in the middle.
  virtual void RecalcLayout(BOOL bNotify = TRUE);
  void InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible);

  // Replaces the frame's accelerators with table nIDResource; FALSE when there is none.
  BOOL LoadAccelTable(UINT nIDResource);

  CView* GetActiveView() const;
  // With bNotify the old view hears OnActivateView(FALSE) and the new one OnActivateView(TRUE).
  void SetActiveView(CView* pViewNew, BOOL bNotify = TRUE);
  CDocument* GetActiveDocument() const;

  // The menu bar shows pMenu (not owned; NULL removes it). DrawMenuBar shows changes made since.
  BOOL SetMenu(CMenu* pMenu);
  CMenu* GetMenu() const;
  void DrawMenuBar();
  // Greys each top menu of the bar that has nothing enabled to open, as the idle time does.
  void UpdateMenuBarNow();

  // The active view (and its document) first, then the frame, then the application.
  BOOL OnCmdMsg(UINT nID, UINT nCode, CCmdUI* pCmdUI) override;

  // A dialog or tool bar docked on side (a CBRS_ALIGN_ bit) or floated (CBRS_FLOATING); shown or
  // hidden. Bars of other kinds are left alone.
  void DockControlBar(CControlBar* pBar, DWORD side);
  void ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL bDelay);

  CMenu m_menuDefault;

 protected:
  int OnCreate(LPCREATESTRUCT lpCreateStruct);
  virtual BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext);
  // Closes the active document (which destroys this frame), else destroys the frame.
  void OnClose();
  void PostNcDestroy() override;

  HWND m_hActiveView = 0;
  HMENU m_hMenuShown = nullptr;
  DECLARE_MESSAGE_MAP()
};
