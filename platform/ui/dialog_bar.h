// CDialogBar: the controls of a dialog template on a control bar that its frame docks at the top or
// the bottom of its main window, or floats in a window of its own.
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/tool_bar.h"

// CalcDynamicLayout's mode bits.
constexpr DWORD LM_STRETCH = 0x01;
constexpr DWORD LM_HORZ = 0x02;
constexpr DWORD LM_MRUWIDTH = 0x04;
constexpr DWORD LM_HORZDOCK = 0x08;
constexpr DWORD LM_VERTDOCK = 0x10;
constexpr DWORD LM_LENGTHY = 0x20;
constexpr DWORD LM_COMMIT = 0x40;

class CDialogBar : public CControlBar {
  DECLARE_DYNAMIC(CDialogBar)

 public:
  CDialogBar();
  ~CDialogBar() override;

  using CWnd::Create;
  // Builds the bar from template nIDTemplate in pParentWnd's dock area on the side nStyle's
  // CBRS_ALIGN_ bit names (the bottom without one), hidden unless WS_VISIBLE; then sends it
  // WM_INITDIALOG. m_sizeDefault is the template's size.
  BOOL Create(CFrameWnd* pParentWnd, UINT nIDTemplate, UINT nStyle, UINT nID);
  // The size the bar asks of its frame; the bar's own rule: its default size, the frame's width.
  virtual CSize CalcDynamicLayout(int nLength, DWORD dwMode);
  CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
  // The sides (CBRS_ALIGN_TOP, CBRS_ALIGN_BOTTOM) the user may drag the bar to.
  void EnableDocking(DWORD dwDockStyle);
  // Docks the bar at the top or bottom, or with CBRS_FLOATING floats it; its size comes from
  // CalcDynamicLayout.
  void DockAt(DWORD side);
  // CBRS_ALIGN_TOP, CBRS_ALIGN_BOTTOM or CBRS_FLOATING; 0 without a window.
  DWORD GetDockSide() const;
  BOOL IsFloating() const;
  void ShowBar(BOOL bShow);
  BOOL IsBarVisible() const;
  // Takes the bar's size from CalcDynamicLayout again, as the dock site does after a change.
  void RecalcBarLayout();
  // The controls send their own commands; there is nothing to bring up to date.
  void OnUpdateCmdUI(CFrameWnd*, BOOL) override {}

  CSize m_sizeDefault;

 protected:
  // WM_INITDIALOG, sent once the controls exist.
  virtual BOOL OnInitDialog() { return TRUE; }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The user dragged the dock's size (the separator to the frame, a floating window's edge); the
  // base keeps nothing.
  virtual void OnBarResized(CSize size, BOOL floating);

 private:
  struct Dock;  // the QDockWidget, watched: its main window may delete it first
  std::unique_ptr<Dock> m_pDock;
  std::vector<std::unique_ptr<CWnd>> m_controls;
};
