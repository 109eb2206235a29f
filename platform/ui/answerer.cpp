/*
 * Puts a message box or a request for a file name to the installed answerer when there is one, and
 * otherwise to a Qt dialog. MessageBox and PromptOpenFileName pack their arguments into an
 * AnswerRequest for Ask; with no answerer they build the dialog themselves and turn its outcome
 * back into a button ID or a file name. The answerer is one object shared by the whole program, so
 * SetAnswerer redirects later questions from all callers alike. Text comes in as GBK and is
 * converted for Qt.
 */
#include "platform/ui/answerer.h"

#include "platform/ui/gbk_p.h"
#include "platform/ui/wnd_p.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {
// A function-local static is built on first use, so an answerer can be set even while other
// globals are still being constructed.
Answerer& Current() {
  static Answerer answerer;
  return answerer;
}
}  // namespace

void SetAnswerer(Answerer answerer) { Current() = std::move(answerer); }

bool HasAnswerer() { return static_cast<bool>(Current()); }

int Ask(const AnswerRequest& request) {
  // A copy, so an answerer that replaces itself keeps running to its end.
  Answerer answerer = Current();
  // Without an answerer the result is 0, which is none of IDOK, IDCANCEL, IDYES and IDNO.
  return answerer ? answerer(request) : 0;
}

int MessageBox(HWND hWnd, LPCSTR lpszText, LPCSTR lpszCaption, UINT nType) {
  CString caption = lpszCaption ? CString(lpszCaption) : QStringToGbk(QApplication::applicationDisplayName());
  if (HasAnswerer()) return Ask(AnswerRequest{AnswerKind::kMessageBox, lpszText, caption, nType, nullptr, nullptr, nullptr});
  QMessageBox box(WidgetOf(CWnd::FromHandle(hWnd)));
  box.setWindowTitle(GbkToQString(caption));
  box.setText(GbkToQString(lpszText));
  // The type packs its parts as hex digits: the lowest picks the buttons, the second the icon.
  // 0x124 is MB_YESNO with MB_ICONQUESTION and MB_DEFBUTTON2.
  switch (nType & 0xF0) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
  }
  // The buttons carry the program's own words, whatever translation Qt has loaded.
  struct Choice { QMessageBox::StandardButton button; int id; const char16_t* text; };
  const Choice ok{QMessageBox::Ok, IDOK, u"确定"}, cancel{QMessageBox::Cancel, IDCANCEL, u"取消"};
  const Choice yes{QMessageBox::Yes, IDYES, u"是"}, no{QMessageBox::No, IDNO, u"否"};
  std::vector<Choice> choices;
  switch (nType & 0xF) {
    case MB_OKCANCEL: choices = {ok, cancel}; break;
    case MB_YESNOCANCEL: choices = {yes, no, cancel}; break;
    case MB_YESNO: choices = {yes, no}; break;
    default: choices = {ok}; break;
  }
  QMessageBox::StandardButtons buttons;
  for (const Choice& c : choices) buttons |= c.button;
  // The buttons go in before their texts are set, because box.button() finds only those already in
  // the box.
  box.setStandardButtons(buttons);
  for (const Choice& c : choices) box.button(c.button)->setText(QString::fromUtf16(c.text));
  // A second default needs a second button: with MB_OK alone the index stays 0.
  size_t def = (nType & MB_DEFBUTTON2) && choices.size() > 1 ? 1 : 0;
  box.setDefaultButton(choices[def].button);
  int pressed = box.exec();
  for (const Choice& c : choices) {
    if (pressed == c.button) return c.id;
  }
  // Closing the box: Cancel where there is one, else the only or the "no" answer.
  for (const Choice& c : choices) {
    if (c.id == IDCANCEL) return IDCANCEL;
  }
  // This is IDNO for yes and no, and IDOK for a lone OK button.
  return choices.back().id;
}

int AfxMessageBox(LPCSTR lpszText, UINT nType, UINT) { return MessageBox(0, lpszText, nullptr, nType); }

BOOL PromptOpenFileName(CString& fileName, LPCSTR lpszCaption) {
  CString caption = lpszCaption ? lpszCaption : "";
  if (HasAnswerer()) {
    CString chosen;
    int answer = Ask(AnswerRequest{AnswerKind::kOpenFile, CString(), caption, 0, nullptr, nullptr, &chosen});
    // The caller's fileName is written only on success, so a cancelled or empty answer leaves its
    // old value.
    if (answer != IDOK || chosen.IsEmpty()) return FALSE;
    fileName = chosen;
    return TRUE;
  }
  // Qt's own dialog, so that its words are the program's rather than the platform's.
  QFileDialog dialog(QApplication::activeWindow(), GbkToQString(caption));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilter(QString::fromUtf16(u"所有文件 (*)"));
  dialog.setLabelText(QFileDialog::LookIn, QString::fromUtf16(u"查找范围:"));
  dialog.setLabelText(QFileDialog::FileName, QString::fromUtf16(u"文件名:"));
  dialog.setLabelText(QFileDialog::FileType, QString::fromUtf16(u"文件类型:"));
  dialog.setLabelText(QFileDialog::Accept, QString::fromUtf16(u"打开"));
  dialog.setLabelText(QFileDialog::Reject, QString::fromUtf16(u"取消"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return FALSE;
  fileName = QStringToGbk(dialog.selectedFiles().first());
  return TRUE;
}

int CWnd::MessageBox(LPCSTR lpszText, LPCSTR lpszCaption, UINT nType) {
  return ::MessageBox(m_hWnd, lpszText, lpszCaption, nType);
}
