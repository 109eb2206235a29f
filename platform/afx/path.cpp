/*
 * Maps Windows-style paths onto a case-sensitive file system and vets single file names.
 * ResolvePath returns a path that exists unchanged but for its slashes; otherwise it rebuilds the
 * path from the left, reading a folder only where the given spelling is absent.
 */
#include "platform/afx/path.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

namespace {

bool Exists(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0;
}

// The entry of folder whose name equals name without regard to ASCII case, or "" when none does.
std::string FindFolded(const std::string& folder, const std::string& name) {
  // An empty folder means a relative path's first component.
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return {};
  std::string found;
  while (dirent* e = ::readdir(dir)) {
    if (::strcasecmp(e->d_name, name.c_str()) == 0) {
      found = e->d_name;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

}  // namespace

std::string ResolvePath(std::string_view path) {
  std::string p(path);
  for (char& c : p)
    if (c == '\\') c = '/';
  if (p.empty() || Exists(p)) return p;

  std::string out;
  size_t pos = 0;
  if (p[0] == '/') {
    out = "/";
    pos = 1;
  }
  bool matching = true;
  while (pos <= p.size()) {
    size_t next = p.find('/', pos);
    if (next == std::string::npos) next = p.size();
    std::string part = p.substr(pos, next - pos);
    if (!part.empty()) {
      std::string candidate = out + part;
      // With data/foo.ini on disk, "Data\Foo.INI" becomes "data/" and then "data/foo.ini"; after
      // one miss nothing below can exist, so lookups stop.
      if (matching && !Exists(candidate)) {
        std::string folded = FindFolded(out, part);
        if (folded.empty())
          matching = false;
        else
          part = folded;
      }
      out += part;
      if (next < p.size()) out += '/';
    }
    pos = next + 1;
  }
  return out;
}

bool IsSafeFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  // Unsigned, so that bytes from 0x80 up are not negative and pass.
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') return false;
  return true;
}
