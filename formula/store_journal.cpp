#include "formula/store_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <sstream>

#include "platform/afx/atomic_file.h"
#include "platform/afx/path.h"

// The intent file, one line per action and a last line that seals them:
//   shuohe-journal 1
//   rename <size> <fnv1a-64 hex> <from> <to>     from must hold exactly these bytes
//   remove <name>
//   end <fnv1a-64 hex of every line before>
// A change writes <name>.new for every file and links the old one to <name>.bak before it records
// the intent; the .bak files let a failed rename put the old files back.

namespace {

constexpr const char kMagic[] = "shuohe-journal 1";
constexpr const char kNew[] = ".new";
constexpr const char kBak[] = ".bak";
constexpr const char kTmp[] = ".tmp";

uint64_t Fnv1a(std::string_view bytes) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  return h;
}

std::string Hex(uint64_t v) {
  char text[17];
  std::snprintf(text, sizeof text, "%016" PRIx64, v);
  return text;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Creates or truncates path and writes bytes to it, flushed, with the mode of the file it will
// replace (0644 for a new one).
bool WriteWhole(const std::string& path, std::string_view bytes, const std::string& replaces) {
  struct stat st {};
  const mode_t mode = ::stat(replaces.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, bytes) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  return ok;
}

void SyncFolder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

std::string In(const std::string& folder, const std::string& name) { return folder + "/" + name; }

// Records an intent whole: a half-written intent lies under the temporary name, never the journal's.
bool WriteIntent(const std::string& folder, const std::string& journal, const std::string& lines) {
  const std::string text = std::string(kMagic) + "\n" + lines;
  const std::string sealed = text + "end " + Hex(Fnv1a(text)) + "\n";
  const std::string path = In(folder, journal), tmp = path + kTmp;
  if (!WriteWhole(tmp, sealed, path)) return false;
  if (::rename(tmp.c_str(), path.c_str()) != 0) return false;
  SyncFolder(folder);
  return true;
}

struct Action {
  bool rename;
  uint64_t size, hash;
  std::string from, to;
};

// The actions of a sealed intent; false when the intent is missing, cut short or not ours.
bool ReadIntent(const std::string& path, std::vector<Action>* actions) {
  std::string text;
  if (!ReadWholeFile(path, text)) return false;
  const size_t endAt = text.rfind("end ");
  if (endAt == std::string::npos || text.compare(0, sizeof kMagic - 1, kMagic) != 0) return false;
  if (text.substr(endAt) != "end " + Hex(Fnv1a(std::string_view(text).substr(0, endAt))) + "\n") return false;
  std::istringstream in(text.substr(0, endAt));
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string verb, hash;
    Action a{};
    words >> verb;
    if (verb == "rename") {
      a.rename = true;
      words >> a.size >> hash >> a.from >> a.to;
      a.hash = std::strtoull(hash.c_str(), nullptr, 16);
      if (!IsSafeFileName(a.from)) return false;
    } else if (verb == "remove") {
      words >> a.to;
    } else {
      return false;
    }
    if (words.fail() || !IsSafeFileName(a.to)) return false;
    actions->push_back(a);
  }
  return true;
}

// Carries out a sealed intent; each action can be repeated, so a writer stopped halfway through is
// finished by doing all of them again.
bool Apply(const std::string& folder, const std::vector<Action>& actions) {
  bool ok = true;
  for (const Action& a : actions) {
    const std::string to = In(folder, a.to);
    if (!a.rename) {
      if (::unlink(to.c_str()) != 0 && errno != ENOENT) ok = false;
      continue;
    }
    const std::string from = In(folder, a.from);
    if (!Exists(from)) continue;  // renamed before the writer stopped
    // A file that no longer holds the bytes the intent was sealed with is never put in place; the
    // leftovers' removal drops it.
    std::string bytes;
    if (!ReadWholeFile(from, bytes) || bytes.size() != a.size || Fnv1a(bytes) != a.hash) continue;
    if (::rename(from.c_str(), to.c_str()) != 0) ok = false;
  }
  SyncFolder(folder);
  return ok;
}

void RemoveLeftovers(const std::string& folder, const std::string& journal, const std::vector<std::string>& names) {
  ::unlink(In(folder, journal + kTmp).c_str());
  for (const std::string& n : names) {
    ::unlink(In(folder, n + kNew).c_str());
    ::unlink(In(folder, n + kBak).c_str());
  }
}

std::vector<std::string> NamesOf(const std::vector<JournalFile>& files) {
  std::vector<std::string> names;
  for (const JournalFile& f : files) names.push_back(f.name);
  return names;
}

// Puts the old files back after files [0, renamed) were replaced: an intent of its own renames the
// .bak files over them (or removes a file that did not exist before), so a stop here rolls back too.
void RollBack(const std::string& folder, const std::string& journal, const std::vector<JournalFile>& files,
              size_t renamed, const std::vector<bool>& backedUp) {
  std::string lines;
  for (size_t i = 0; i < renamed; ++i) {
    const std::string& n = files[i].name;
    std::string old;
    if (backedUp[i] && ReadWholeFile(In(folder, n + kBak), old))
      lines += "rename " + std::to_string(old.size()) + " " + Hex(Fnv1a(old)) + " " + n + kBak + " " + n + "\n";
    else if (!backedUp[i])
      lines += "remove " + n + "\n";
  }
  if (WriteIntent(folder, journal, lines)) RecoverFilesTogether(folder, journal, NamesOf(files));
}

}  // namespace

bool RecoverFilesTogether(const std::string& folder, const std::string& journal, const std::vector<std::string>& names) {
  const std::string path = In(folder, journal);
  bool ok = true;
  if (Exists(path)) {
    std::vector<Action> actions;
    if (ReadIntent(path, &actions)) ok = Apply(folder, actions);
    if (ok) {
      ::unlink(path.c_str());
      SyncFolder(folder);
    }
  }
  if (ok) RemoveLeftovers(folder, journal, names);
  return ok;
}

int ReplaceFilesTogether(const std::string& folder, const std::string& journal, const std::vector<JournalFile>& files) {
  const std::vector<std::string> names = NamesOf(files);
  // An intent left by an earlier change is carried out first, so its files never mix with ours.
  if (!RecoverFilesTogether(folder, journal, names)) return 0;
  std::string lines;
  std::vector<bool> backedUp(files.size(), false);
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string target = In(folder, files[i].name);
    if (!WriteWhole(target + kNew, files[i].bytes, target)) {
      RemoveLeftovers(folder, journal, names);
      return int(i);
    }
    if (Exists(target)) {
      // A link keeps the old file without copying it; a file system without links gets a copy.
      std::string old;
      if (::link(target.c_str(), (target + kBak).c_str()) != 0 &&
          !(ReadWholeFile(target, old) && WriteWhole(target + kBak, old, target))) {
        RemoveLeftovers(folder, journal, names);
        return int(i);
      }
      backedUp[i] = true;
    }
    lines += "rename " + std::to_string(files[i].bytes.size()) + " " + Hex(Fnv1a(files[i].bytes)) + " " +
             files[i].name + kNew + " " + files[i].name + "\n";
  }
  SyncFolder(folder);
  if (!WriteIntent(folder, journal, lines)) {
    RemoveLeftovers(folder, journal, names);
    return 0;
  }
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string target = In(folder, files[i].name);
    if (::rename((target + kNew).c_str(), target.c_str()) != 0) {
      RollBack(folder, journal, files, i, backedUp);
      return int(i);
    }
  }
  SyncFolder(folder);
  ::unlink(In(folder, journal).c_str());
  SyncFolder(folder);
  RemoveLeftovers(folder, journal, names);
  return -1;
}
