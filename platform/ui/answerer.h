// The replaceable answerer behind message boxes, modal dialogs and popup menus, and the message boxes.
#pragma once

#include "platform/afx/cstring.h"

#include <functional>

struct LOGFONT;
class CDialog;
class CMenu;
class CWnd;

constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONHAND = MB_ICONERROR;
constexpr UINT MB_ICONSTOP = MB_ICONERROR;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONEXCLAMATION = MB_ICONWARNING;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr UINT MB_ICONASTERISK = MB_ICONINFORMATION;
constexpr UINT MB_DEFBUTTON2 = 0x100;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

enum class AnswerKind { kMessageBox, kDialog, kPopupMenu, kOpenFile, kPrint, kPrintPreview, kFont, kSaveFile };

struct AnswerRequest {
  AnswerKind kind;
  CString text;     // message box text
  CString caption;  // message box caption or dialog caption
  UINT type;        // MB_ flags
  CDialog* dialog;  // the dialog, built and initialised; the answerer may fill its controls
  CMenu* menu;      // the popup menu, updated
  CString* fileName;  // the file to open, or the PDF file a print job or preview writes
  LOGFONT* logFont = nullptr;  // the font dialog's font, for the answerer to change
};

// A message box answers IDOK, IDCANCEL, IDYES or IDNO; a dialog answers the id of the button to
// press (IDOK runs OnOK, and is asked again while OnOK keeps the dialog open); a popup menu
// answers the command chosen, 0 for none; the question for a file to open or to save as answers
// IDOK with the name written into fileName, or IDCANCEL. The print dialog answers IDOK (print into the PDF file
// written into fileName) or IDCANCEL; the preview is answered once its pages are drawn (into the
// PDF file named in fileName when one is), which closes it; the font dialog answers IDOK with the
// chosen font in logFont, or IDCANCEL.
using Answerer = std::function<int(const AnswerRequest&)>;

// An empty answerer gives the questions back to the person at the screen.
void SetAnswerer(Answerer answerer);
bool HasAnswerer();
int Ask(const AnswerRequest& request);

// Returns IDOK, IDCANCEL, IDYES or IDNO. The caption defaults to the application's.
int MessageBox(HWND hWnd, LPCSTR lpszText, LPCSTR lpszCaption, UINT nType);
int AfxMessageBox(LPCSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
// Asks for an existing file to open, under the caption; FALSE when none was chosen.
BOOL PromptOpenFileName(CString& fileName, LPCSTR lpszCaption);
