/*
 * Opens web addresses, programs and document files through Qt behind the ShellExecute call, and
 * names the desktop and program folders. ShellExecute sorts its target by prefix, then by file
 * type and execute permission, and passes it to Open. Open gives it to a sink if one is set, and
 * otherwise to the system.
 */
#include "platform/ui/shell.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>

#include <QDesktopServices>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include "platform/afx/path.h"
#include "platform/ui/gbk_p.h"

namespace {

// A static inside the function is built at first use, so a sink can be set even while other static
// objects are being constructed.
std::function<bool(ShellOpenKind, const std::string&)>& Sink() {
  static std::function<bool(ShellOpenKind, const std::string&)> sink;
  return sink;
}

bool Open(ShellOpenKind kind, const std::string& target, const QString& directory) {
  // The sink replaces the real opening and its answer is the result; it is not told the directory.
  if (Sink()) return Sink()(kind, target);
  switch (kind) {
    case ShellOpenKind::kProgram: return QProcess::startDetached(QString::fromStdString(target), {}, directory);
    case ShellOpenKind::kUrl: return QDesktopServices::openUrl(QUrl(QString::fromStdString(target)));
    case ShellOpenKind::kDocument: return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(target)));
  }
  return false;
}

bool StartsWithNoCase(const char* s, const char* prefix) {
  for (; *prefix; ++s, ++prefix) {
    // Only s is lowered, so the prefix must be written in lower case.
    if (*s == 0 || std::tolower(static_cast<unsigned char>(*s)) != *prefix) return false;
  }
  return true;
}

}  // namespace

void SetShellOpenSink(std::function<bool(ShellOpenKind, const std::string&)> sink) { Sink() = std::move(sink); }

INT_PTR ShellExecute(HWND, LPCSTR, LPCSTR lpFile, LPCSTR, LPCSTR lpDirectory, int) {
  if (lpFile == nullptr || *lpFile == '\0') return SE_ERR_FNF;
  if (StartsWithNoCase(lpFile, "http://") || StartsWithNoCase(lpFile, "https://")) {
    QUrl url(GbkToQString(lpFile), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return SE_ERR_FNF;
    // Callers of ShellExecute take a value above 32 as success, hence 33.
    return Open(ShellOpenKind::kUrl, url.toString(QUrl::FullyEncoded).toStdString(), QString()) ? 33 : SE_ERR_FNF;
  }
  const std::string path = ResolvePath(lpFile);
  struct stat st {};
  // Directories and devices are refused; a link counts as what it points to.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return SE_ERR_FNF;
  // The execute permission decides, not the extension: a text file that carries it is started as a
  // program.
  const bool executable = ::access(path.c_str(), X_OK) == 0;
  // An empty directory makes a started program inherit the current one.
  QString directory = lpDirectory ? QString::fromStdString(ResolvePath(lpDirectory)) : QString();
  return Open(executable ? ShellOpenKind::kProgram : ShellOpenKind::kDocument, path, directory) ? 33 : SE_ERR_FNF;
}

std::string DesktopFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation).toStdString();
}

std::string UserProgramsFolder() { return (QDir::homePath() + "/.local/bin").toStdString(); }

std::string CommonProgramsFolder() { return "/usr/local/bin"; }
