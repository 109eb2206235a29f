/*
 * Asks for a file name to open or save and turns the answer into a full path. DoModal loops over
 * two helpers: AskName gets a name from the answerer or from a Qt dialog, and Completed adds the
 * directory and extension it lacks. An empty string from AskName means cancelled. The texts and
 * flags are read from m_ofn when the dialog runs, so values set there after construction count.
 * m_strPathName is the name first offered and, once accepted, the result.
 */
#include "platform/ui/file_dialog.h"

#include "platform/afx/path.h"
#include "platform/ui/answerer.h"
#include "platform/ui/gbk_p.h"

#include <QApplication>
#include <QFileDialog>
#include <QStringList>

#include <filesystem>

namespace {

// "屏幕文件 (*.scr)|*.scr||" as Qt's "屏幕文件 (*.scr)"; a description without its patterns gets
// them in brackets, as Qt reads the patterns from there.
QStringList QtFilters(const CString& filter) {
  const QStringList parts = GbkToQString(filter).split(QLatin1Char('|'));
  QStringList filters;
  // Parts are taken in pairs: "A|*.x;*.y||" splits into "A", "*.x;*.y" and two empty parts, giving
  // "A (*.x *.y)"; the empty description then ends the list.
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].isEmpty()) break;
    QString patterns = parts[i + 1];
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    const QString bracketed = QLatin1Char('(') + patterns + QLatin1Char(')');
    filters << (parts[i].endsWith(bracketed) ? parts[i] : parts[i] + QLatin1Char(' ') + bracketed);
  }
  return filters;
}

// Answers -1 when there is no separator, so callers that add 1 start at the whole name. In
// "a/b\c.scr" the later one is at 3, and the name starts at 4.
int LastSeparator(const CString& path) {
  const int slash = path.ReverseFind('/');
  const int backslash = path.ReverseFind('\\');
  return slash > backslash ? slash : backslash;
}

}  // namespace

IMPLEMENT_DYNAMIC(CFileDialog, CDialog)

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt, LPCSTR lpszFileName, DWORD dwFlags,
                         LPCSTR lpszFilter, CWnd* pParentWnd)
    : CDialog(0, pParentWnd),
      m_bOpenFileDialog(bOpenFileDialog),
      m_strDefExt(lpszDefExt ? lpszDefExt : ""),
      m_strFilter(lpszFilter ? lpszFilter : ""),
      m_strPathName(lpszFileName ? lpszFileName : "") {
  m_ofn.lStructSize = sizeof(OPENFILENAME);
  m_ofn.hwndOwner = pParentWnd ? pParentWnd->GetSafeHwnd() : 0;
  // Points into m_strFilter's own buffer, as lpstrDefExt does into m_strDefExt; changing either
  // string can leave its pointer stale.
  m_ofn.lpstrFilter = m_strFilter;
  m_ofn.Flags = dwFlags;
  m_ofn.lpstrDefExt = m_strDefExt;
}

CString CFileDialog::GetFileName() const { return m_strPathName.Mid(LastSeparator(m_strPathName) + 1); }

CString CFileDialog::AskName(const CString& initial) const {
  const CString filter = m_ofn.lpstrFilter ? m_ofn.lpstrFilter : "";
  const CString title = m_ofn.lpstrTitle ? CString(m_ofn.lpstrTitle) : CString(m_bOpenFileDialog ? "打开" : "另存为");
  if (HasAnswerer()) {
    // Starts as the offered name, so an answerer that says IDOK without changing it accepts that
    // name.
    CString chosen = initial;
    AnswerRequest request{m_bOpenFileDialog ? AnswerKind::kOpenFile : AnswerKind::kSaveFile, filter, title, 0, nullptr,
                          nullptr, &chosen};
    return Ask(request) == IDOK ? chosen : CString();
  }
  // Qt's own dialog, so that its words are the program's rather than the platform's; the
  // overwrite question is the program's too.
  QFileDialog dialog(QApplication::activeWindow(), GbkToQString(title));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setAcceptMode(m_bOpenFileDialog ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  dialog.setFileMode(m_bOpenFileDialog ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  const QStringList filters = QtFilters(filter);
  if (!filters.isEmpty()) dialog.setNameFilters(filters);
  if (m_ofn.lpstrDefExt && *m_ofn.lpstrDefExt) dialog.setDefaultSuffix(GbkToQString(m_ofn.lpstrDefExt));
  if (m_ofn.lpstrInitialDir && *m_ofn.lpstrInitialDir) {
    dialog.setDirectory(QString::fromStdString(ResolvePath(m_ofn.lpstrInitialDir)));
  }
  if (!initial.IsEmpty()) dialog.selectFile(GbkToQString(initial));
  dialog.setLabelText(QFileDialog::LookIn, QString::fromUtf16(m_bOpenFileDialog ? u"查找范围:" : u"保存在:"));
  dialog.setLabelText(QFileDialog::FileName, QString::fromUtf16(u"文件名:"));
  dialog.setLabelText(QFileDialog::FileType, QString::fromUtf16(m_bOpenFileDialog ? u"文件类型:" : u"保存类型:"));
  dialog.setLabelText(QFileDialog::Accept, QString::fromUtf16(m_bOpenFileDialog ? u"打开" : u"保存"));
  dialog.setLabelText(QFileDialog::Reject, QString::fromUtf16(u"取消"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return CString();
  return QStringToGbk(dialog.selectedFiles().first());
}

CString CFileDialog::Completed(const CString& chosen) const {
  CString path = chosen;
  const bool absolute = !path.IsEmpty() && (path[0] == '/' || path[0] == '\\');
  if (!absolute) {
    CString dir = m_ofn.lpstrInitialDir && *m_ofn.lpstrInitialDir
                      ? CString(m_ofn.lpstrInitialDir)
                      : CString(std::filesystem::current_path().string().c_str());
    // An empty directory counts as ending in a separator, which avoids indexing at -1.
    const char last = dir.IsEmpty() ? '/' : dir[dir.GetLength() - 1];
    if (last != '/' && last != '\\') dir += '/';
    path = dir + path;
  }
  // The dot is looked for in the name alone: with extension "scr", "/v1.2/map" becomes
  // "/v1.2/map.scr", while "map.txt" keeps its own.
  const CString name = path.Mid(LastSeparator(path) + 1);
  if (name.Find('.') < 0 && m_ofn.lpstrDefExt && *m_ofn.lpstrDefExt) path = path + "." + m_ofn.lpstrDefExt;
  return path;
}

INT_PTR CFileDialog::DoModal() {
  CString initial = m_strPathName;
  for (;;) {
    const CString chosen = AskName(initial);
    if (chosen.IsEmpty()) return IDCANCEL;
    const CString path = Completed(chosen);
    // The completed path is tested, so typing "map" asks about an existing "map.scr". Opening a
    // file skips the question.
    if (!m_bOpenFileDialog && (m_ofn.Flags & OFN_OVERWRITEPROMPT) &&
        std::filesystem::exists(ResolvePath(static_cast<LPCSTR>(path)))) {
      const CString title = m_ofn.lpstrTitle ? CString(m_ofn.lpstrTitle) : CString("另存为");
      if (::MessageBox(m_ofn.hwndOwner, path + " 已存在。\n要替换它吗?", title, MB_YESNO | MB_ICONWARNING) != IDYES) {
        // Refusing to replace the file asks again with the name as it was chosen, before
        // completion.
        initial = chosen;
        continue;
      }
    }
    // Reached on acceptance alone; cancelling leaves the earlier name in place. The path is stored
    // as completed, not as ResolvePath returned it for the existence test.
    m_strPathName = path;
    return IDOK;
  }
}
