/*
 * Drives a QTextEdit through byte positions in GBK text, while Qt counts UTF-16 units. Positions
 * coming in pass through CharIndexOf; positions going out are found by converting the text before
 * them to GBK and taking its length. The widget holds the text, the selection, the modified flag
 * and the colours, and the control adds just its event mask. The widget is looked up again at each
 * call, and without one the calls do nothing or return a failure value.
 */
#include "platform/ui/rich_edit.h"

#include "platform/ui/dc.h"
#include "platform/ui/gbk_p.h"
#include "platform/ui/sys_colors.h"
#include "platform/ui/wnd_p.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace {

// Null both for a window without a widget and for a widget of another type, so callers need a
// single test.
QTextEdit* EditOf(const CWnd* wnd) { return qobject_cast<QTextEdit*>(WidgetOf(wnd)); }

// The character index of a GBK byte position of text (-1: the end).
int CharIndexOf(const QString& text, long byte) {
  // Any negative position means the end, not just -1.
  if (byte < 0) return static_cast<int>(text.size());
  long bytes = 0;
  int i = 0;
  // A surrogate pair is taken as one step, so the index never falls between its halves. In "a中b"
  // the characters take 1, 2 and 1 bytes: byte 3 gives index 2, and byte 2, inside the Chinese
  // character, also gives 2, the index after it.
  while (i < text.size() && bytes < byte) {
    const int n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    bytes += QStringToGbk(text.mid(i, n)).GetLength();
    i += n;
  }
  return i;
}

}  // namespace

BOOL CRichEditCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CreateControl(this, DlgClass::kRichEdit, nullptr, dwStyle, rect, pParentWnd, nID);
}

void CRichEditCtrl::SetSel(long nStartChar, long nEndChar) {
  QTextEdit* e = EditOf(this);
  if (e == nullptr) return;
  const QString text = e->toPlainText();
  QTextCursor c = e->textCursor();
  // A negative start goes to the end of the text, so (-1, -1) puts the caret after the last
  // character.
  const int start = nStartChar < 0 ? static_cast<int>(text.size()) : CharIndexOf(text, nStartChar);
  c.setPosition(start);
  // The first setPosition dropped the anchor at the start; this one moves the caret alone, which
  // makes the selection. (5, -1) selects from byte 5 to the end.
  c.setPosition(nStartChar == 0 && nEndChar == -1 ? static_cast<int>(text.size()) : CharIndexOf(text, nEndChar),
                QTextCursor::KeepAnchor);
  e->setTextCursor(c);
}

void CRichEditCtrl::ReplaceSel(LPCSTR lpszNewText, BOOL) {
  QTextEdit* e = EditOf(this);
  if (e == nullptr) return;
  QTextCursor c = e->textCursor();
  // Read before the insertion replaces the selection, so that the new text keeps the colour found
  // there.
  const QTextCharFormat format = c.charFormat();
  c.insertText(GbkToQString(lpszNewText).replace(QLatin1String("\r\n"), QLatin1String("\n")), format);
  // textCursor() returned a copy; the widget's caret moves behind the new text only when the copy
  // is set back.
  e->setTextCursor(c);
}

void CRichEditCtrl::GetSel(long& nStartChar, long& nEndChar) const {
  nStartChar = nEndChar = 0;
  QTextEdit* e = EditOf(this);
  if (e == nullptr) return;
  const QString text = e->toPlainText();
  const QTextCursor c = e->textCursor();
  // selectionStart is never greater than selectionEnd, whichever way the user dragged. With the
  // middle character of "a中b" selected the results are 1 and 3.
  nStartChar = QStringToGbk(text.left(c.selectionStart())).GetLength();
  nEndChar = QStringToGbk(text.left(c.selectionEnd())).GetLength();
}

BOOL CRichEditCtrl::GetModify() const {
  QTextEdit* e = EditOf(this);
  return e != nullptr && e->document()->isModified();
}

void CRichEditCtrl::SetModify(BOOL bModified) {
  if (QTextEdit* e = EditOf(this)) e->document()->setModified(bModified != FALSE);
}

void CRichEditCtrl::Cut() {
  if (QTextEdit* e = EditOf(this)) e->cut();
}

void CRichEditCtrl::Copy() {
  if (QTextEdit* e = EditOf(this)) e->copy();
}

void CRichEditCtrl::Paste() {
  if (QTextEdit* e = EditOf(this)) e->paste();
}

void CRichEditCtrl::Undo() {
  if (QTextEdit* e = EditOf(this)) e->undo();
}

BOOL CRichEditCtrl::SetSelectionCharFormat(CHARFORMAT& cf) {
  QTextEdit* e = EditOf(this);
  // Colour is the one attribute applied; the font fields of cf are not read, and a mask without
  // CFM_COLOR changes nothing.
  if (e == nullptr || !(cf.dwMask & CFM_COLOR)) return FALSE;
  QTextCursor c = e->textCursor();
  QTextCharFormat format;
  // The automatic colour is stored as a fixed foreground taken from the system colour now, so
  // GetCharColor later finds it as a colour of the text itself.
  const COLORREF color = (cf.dwEffects & CFE_AUTOCOLOR) ? GetSysColor(COLOR_WINDOWTEXT) : cf.crTextColor;
  format.setForeground(QColor(GetRValue(color), GetGValue(color), GetBValue(color)));
  c.mergeCharFormat(format);
  e->setTextCursor(c);
  // The widget's current format is set too, so that with an empty selection the next typed text
  // takes the colour.
  e->mergeCurrentCharFormat(format);
  return TRUE;
}

COLORREF CRichEditCtrl::GetCharColor(long nChar) const {
  QTextEdit* e = EditOf(this);
  if (e == nullptr) return CLR_INVALID;
  const QString text = e->toPlainText();
  const int at = CharIndexOf(text, nChar);
  // The end position has no character, so a negative nChar, which CharIndexOf turns into the end,
  // gets CLR_INVALID as well.
  if (at >= text.size()) return CLR_INVALID;
  QTextCursor c(e->document());
  c.setPosition(at + 1);  // the format of the character before the cursor
  const QTextCharFormat format = c.charFormat();
  // Text that was never coloured has no foreground property and is drawn in the palette's text
  // colour.
  const QColor q = format.hasProperty(QTextFormat::ForegroundBrush) ? format.foreground().color()
                                                                    : e->palette().color(QPalette::Active, QPalette::Text);
  return RGB(q.red(), q.green(), q.blue());
}

COLORREF CRichEditCtrl::SetBackgroundColor(BOOL bSysColor, COLORREF cr) {
  QTextEdit* e = EditOf(this);
  if (e == nullptr) return 0;
  QPalette p = e->palette();
  const QColor before = p.color(QPalette::Active, QPalette::Base);
  const COLORREF color = bSysColor ? GetSysColor(COLOR_WINDOW) : cr;
  const QColor q(GetRValue(color), GetGValue(color), GetBValue(color));
  // All three colour groups are set, or the background would change when the window loses the
  // focus or is disabled.
  p.setColor(QPalette::Active, QPalette::Base, q);
  p.setColor(QPalette::Inactive, QPalette::Base, q);
  p.setColor(QPalette::Disabled, QPalette::Base, q);
  e->setPalette(p);
  return RGB(before.red(), before.green(), before.blue());
}

DWORD CRichEditCtrl::SetEventMask(DWORD dwEventMask) {
  const DWORD before = m_dwEventMask;
  m_dwEventMask = dwEventMask;
  QTextEdit* e = EditOf(this);
  if (e == nullptr) return before;
  // Dropping the earlier connection first keeps a second call with ENM_MOUSEEVENTS from sending
  // two messages for one click.
  QObject::disconnect(e, &QWidget::customContextMenuRequested, nullptr, nullptr);
  if (!(dwEventMask & ENM_MOUSEEVENTS)) {
    e->setContextMenuPolicy(Qt::DefaultContextMenu);
    return before;
  }
  e->setContextMenuPolicy(Qt::CustomContextMenu);
  // The handler keeps the handle, not the object, and looks the window up at each click; a handle
  // that no longer has a window sends nothing.
  const HWND self = GetSafeHwnd();
  QObject::connect(e, &QWidget::customContextMenuRequested, e, [self](const QPoint& at) {
    if (CWnd* wnd = CWnd::FromHandle(self)) wnd->SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(static_cast<WORD>(at.x()), static_cast<WORD>(at.y())));
  });
  return before;
}

BOOL CRichEditCtrl::SetReadOnly(BOOL bReadOnly) {
  QTextEdit* e = EditOf(this);
  if (e == nullptr) return FALSE;
  e->setReadOnly(bReadOnly != FALSE);
  return TRUE;
}

BOOL CRichEditCtrl::SetTargetDevice(CDC*, long lLineWidth) {
  QTextEdit* e = EditOf(this);
  if (e == nullptr) return FALSE;
  e->setLineWrapMode(lLineWidth == 0 ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
  return TRUE;
}

BOOL CRichEditCtrl::WrapsAtWidth() const {
  QTextEdit* e = EditOf(this);
  return e != nullptr && e->lineWrapMode() == QTextEdit::WidgetWidth;
}
