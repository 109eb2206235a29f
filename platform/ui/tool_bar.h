// CToolBar: a row of command buttons on a QToolBar that its frame's QMainWindow docks on any side
// or floats, with the buttons' command UI brought up to date each time the message queue runs dry.
#pragma once

#include <memory>

#include "platform/ui/control_bar.h"

struct BitmapTemplate;

// A tool-bar resource: its buttons from the left; an id of 0 is a separator. A button without a
// picture shows its tooltip as its label.
struct ToolBarButtonTemplate {
  UINT id;
  const BitmapTemplate* image;  // an icon picture ('.' transparent) or NULL
  const char* tip;              // GBK
};

struct ToolBarTemplate {
  UINT id;
  const ToolBarButtonTemplate* buttons;
  int count;
};

// The program's tool-bar resources; set once at start, read by id.
void SetToolBarTemplates(const ToolBarTemplate* const* bars, int count);
const ToolBarTemplate* FindToolBarTemplate(UINT id);

// Tool-bar styles and the sides a bar docks on.
constexpr DWORD TBSTYLE_FLAT = 0x0800;
constexpr DWORD CBRS_ALIGN_LEFT = 0x1000;
constexpr DWORD CBRS_ALIGN_TOP = 0x2000;
constexpr DWORD CBRS_ALIGN_RIGHT = 0x4000;
constexpr DWORD CBRS_ALIGN_ANY = 0xF000;
constexpr DWORD CBRS_TOOLTIPS = 0x0010;
constexpr DWORD CBRS_GRIPPER = 0x00400000;
constexpr DWORD CBRS_FLOATING = 0x0001;

class CToolBar : public CControlBar {
  DECLARE_DYNAMIC(CToolBar)

 public:
  CToolBar();
  ~CToolBar() override;

  using CWnd::CreateEx;
  // Makes the bar in pParent's tool-bar area on the side dwStyle's CBRS_ALIGN_ bit names (the top
  // without one); WS_VISIBLE shows it.
  BOOL CreateEx(CFrameWnd* pParent, DWORD dwCtrlStyle, DWORD dwStyle, UINT nID);
  // One button per entry of tool-bar resource nIDResource; FALSE when there is none.
  BOOL LoadToolBar(UINT nIDResource);
  void SetWindowText(LPCSTR lpszTitle);
  // The sides (CBRS_ALIGN_ bits) the user may drag the bar to.
  void EnableDocking(DWORD dwDockStyle);
  // Moves the bar to side (one CBRS_ALIGN_ bit) or, with CBRS_FLOATING, out of the frame.
  void DockAt(DWORD side);
  // The side the bar stands on (one CBRS_ALIGN_ bit), CBRS_FLOATING when it floats, 0 without a bar.
  DWORD GetDockSide() const;
  void ShowBar(BOOL bShow);
  BOOL IsBarVisible() const;

  int GetCount() const;
  UINT GetItemID(int nIndex) const;
  int CommandToIndex(UINT nID) const;
  BOOL IsButtonEnabled(UINT nID) const;
  BOOL IsButtonChecked(UINT nID) const;

  // Side and visibility as "<section>" keys "Bar<id>Side" and "Bar<id>Visible" of lpszFile, and a
  // floating bar's top-left corner as "Bar<id>FloatAt".
  void SaveState(LPCSTR lpszFile, LPCSTR lpszSection) const;
  // Takes back what SaveState wrote; a missing or unknown value keeps the bar as it stands.
  void LoadState(LPCSTR lpszFile, LPCSTR lpszSection);

  void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
  // Runs OnUpdateCmdUI for the frame now, as the idle time does (a command nobody handles is disabled).
  void UpdateCmdUINow();

 private:
  struct Bar;  // the QToolBar, watched: its main window may delete it first
  std::unique_ptr<Bar> m_pBar;
  HWND m_hFrame = 0;
  UINT m_nBarID = 0;
};
