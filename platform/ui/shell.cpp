#include "platform/ui/shell.h"

#include <QProcess>
#include <QStringList>

#include "platform/afx/path.h"
#include "platform/ui/gbk_p.h"

INT_PTR ShellExecute(HWND, LPCSTR, LPCSTR lpFile, LPCSTR lpParameters, LPCSTR lpDirectory, int) {
  if (lpFile == nullptr || *lpFile == '\0') return SE_ERR_FNF;
  QString program = QString::fromStdString(ResolvePath(lpFile));
  QStringList arguments = lpParameters ? QProcess::splitCommand(GbkToQString(lpParameters)) : QStringList();
  QString directory = lpDirectory ? QString::fromStdString(ResolvePath(lpDirectory)) : QString();
  return QProcess::startDetached(program, arguments, directory) ? 33 : SE_ERR_FNF;
}
