// The resizable rich-text message window, the borderless hint popup of the charts and the about box.
#pragma once

#include "platform/afx/geometry.h"
#include "platform/afx/types.h"
#include "platform/ui/dialog.h"

// Mode byte of the message window: the low four bits pick the size, RICHMSG_BACK_BUTTON labels the
// button "返 回".
constexpr BYTE RICHMSG_SIZE_TEMPLATE = 0;
constexpr BYTE RICHMSG_SIZE_SMALL = 1;
constexpr BYTE RICHMSG_SIZE_LARGE = 2;
constexpr BYTE RICHMSG_SIZE_WIDE_NOWRAP = 3;
constexpr BYTE RICHMSG_SIZE_WIDE = 4;
constexpr BYTE RICHMSG_BACK_BUTTON = 0x10;

// The window rectangle of a message window opened with the template's rectangle.
CRect RichMsgWindowRect(const CRect& templateRect, BYTE mode);
// The window of a message whose text takes text pixels: window (with its client area client) shrunk
// about its centre to the text and the button strip, never below a small minimum nor above itself.
CRect RichMsgFitWindow(const CRect& window, const CRect& client, CSize text);
// Where the text of a client area that wide wraps.
int RichMsgWrapWidth(const CRect& client);
// The text fills the client area above the button strip; the button keeps its size, centred.
CRect RichMsgTextRect(const CRect& client);
CRect RichMsgButtonRect(const CRect& client, CSize button);

// The hint popup's rectangle for a text of CR LF separated lines shown beside (x, y): lines up to
// the first empty one, as wide as the longest of them or the caption, kept inside the screen.
CRect HintPopupRect(int x, int y, const char* caption, const char* text, int charWidth, int lineHeight,
                    int screenWidth, int screenBottom);

// The resizable message window of server notices, system messages and trade notices. Shown with
// DoModal, or created modeless with Create(IDD_RICHMSG, parent) and destroyed by its owner.
class CRichMsgDlg : public CDialog {
 public:
  CRichMsgDlg(const char* text, const char* title, BYTE mode, CWnd* pParent = nullptr);
  BOOL OnInitDialog() override;

  CString m_strText;
  CString m_strTitle;
  BYTE m_nMode;

 protected:
  void OnSize(UINT nType, int cx, int cy);
  void Layout();
  // The text's size in the dialog font, lines wider than wrapWidth wrapped (0: none are).
  CSize MeasureText(int wrapWidth);
  DECLARE_MESSAGE_MAP()
};

// The borderless popup the charts show beside the cursor. There is one, made at start-up.
class CHintPopup : public CDialog {
 public:
  CHintPopup();
  // Creates the hidden popup and takes the primary screen's size.
  BOOL CreatePopup(CWnd* pParent);
  BOOL OnInitDialog() override;
  // Shows caption and text (CR LF separated lines) beside the screen point without taking the focus.
  void ShowAt(int x, int y, const char* caption, const char* text, void* ownerTag, int ownerValue);
  void Hide();

  BYTE m_bShown = 0;
  void* m_pOwnerTag = nullptr;
  int m_nOwnerValue = 0;
  int m_nCharWidth = 0;
  int m_nLineHeight = 0;
  int m_nScreenWidth = 0;
  int m_nScreenBottom = 0;  // the screen height less 30

 protected:
  void OnSize(UINT nType, int cx, int cy);
  DECLARE_MESSAGE_MAP()
};

// The about box: the client's version and what the server asks for.
class CAboutDlg : public CDialog {
 public:
  // Versions are hundredths (421 is 4.21); serverVersion is the newest client version of the login.
  CAboutDlg(int clientVersion, int serverVersion, CWnd* pParent = nullptr);
  BOOL OnInitDialog() override;

  int m_nClientVersion;
  int m_nServerVersion;
};
