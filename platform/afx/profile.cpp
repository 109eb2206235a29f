#include "platform/afx/profile.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/afx/atomic_file.h"
#include "platform/afx/path.h"

namespace {

bool IsBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }
bool IsLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
bool IsTrail(unsigned char c) { return c >= 0x40 && c <= 0xFE && c != 0x7F; }

// 2 at a lead byte followed by its trail byte, else 1.
size_t CharWidth(std::string_view s, size_t i) {
  return IsLead(static_cast<unsigned char>(s[i])) && i + 1 < s.size() &&
                 IsTrail(static_cast<unsigned char>(s[i + 1]))
             ? 2
             : 1;
}

std::string_view Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && IsBlank(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

// The form names are compared in: ASCII letters lowered, double-byte characters left as they are,
// so a trail byte that happens to be a letter keeps its case.
std::string Fold(std::string_view s) {
  std::string out(s);
  for (size_t i = 0; i < out.size();) {
    size_t w = CharWidth(out, i);
    if (w == 1 && out[i] >= 'A' && out[i] <= 'Z') out[i] = static_cast<char>(out[i] + ('a' - 'A'));
    i += w;
  }
  return out;
}

// The longest prefix of s of at most max bytes that does not end inside a double-byte character.
size_t CutLength(std::string_view s, size_t max) {
  if (s.size() <= max) return s.size();
  size_t i = 0;
  while (i < s.size()) {
    size_t w = CharWidth(s, i);
    if (i + w > max) break;
    i += w;
  }
  return i;
}

// Position of the first ']' that is not the trail byte of a double-byte character, or npos.
size_t FindCloseBracket(std::string_view s, size_t from) {
  for (size_t i = from; i < s.size(); i += CharWidth(s, i))
    if (s[i] == ']') return i;
  return std::string_view::npos;
}

struct Entry {
  std::string key, value, fold;
  size_t line;
};

struct Section {
  std::string name, fold;
  size_t header, end;  // line of "[name]" and one past its last line
  std::vector<Entry> entries;
};

// A profile file as lines, with the sections and entries found in them. Lines that are neither
// headers nor entries (comments, blanks, garbage) take part only in rewriting.
struct Profile {
  std::string bom;
  std::vector<std::string> lines;
  std::vector<Section> sections;
};

void Index(Profile& p) {
  p.sections.clear();
  for (size_t i = 0; i < p.lines.size(); ++i) {
    std::string_view line = p.lines[i];
    if (line.find('\0') != std::string_view::npos) continue;
    std::string_view t = Trim(line);
    if (t.empty() || t[0] == ';') continue;
    if (t[0] == '[') {
      if (!p.sections.empty()) p.sections.back().end = i;
      size_t close = FindCloseBracket(t, 1);
      std::string_view name = Trim(t.substr(1, close == std::string_view::npos ? t.size() - 1 : close - 1));
      p.sections.push_back({std::string(name), Fold(name), i, p.lines.size(), {}});
      continue;
    }
    size_t eq = t.find('=');
    if (eq == std::string_view::npos || p.sections.empty()) continue;
    std::string_view key = Trim(t.substr(0, eq));
    if (key.empty()) continue;
    p.sections.back().entries.push_back({std::string(key), std::string(Trim(t.substr(eq + 1))), Fold(key), i});
  }
}

Profile Parse(std::string_view data) {
  Profile p;
  if (data.substr(0, 3) == "\xEF\xBB\xBF") {
    p.bom = data.substr(0, 3);
    data.remove_prefix(3);
  }
  size_t pos = 0;
  while (pos < data.size()) {
    size_t nl = data.find('\n', pos);
    size_t end = nl == std::string_view::npos ? data.size() : nl;
    std::string_view line = data.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    p.lines.emplace_back(line);
    pos = end + 1;
  }
  Index(p);
  return p;
}

std::string Serialize(const Profile& p) {
  std::string out = p.bom;
  for (const std::string& line : p.lines) {
    out += line;
    out += "\r\n";
  }
  return out;
}

const Entry* FindEntry(const Profile& p, const std::string& sfold, const std::string& kfold) {
  for (const Section& s : p.sections) {
    if (s.fold != sfold) continue;
    for (const Entry& e : s.entries)
      if (e.fold == kfold) return &e;
  }
  return nullptr;
}

Section* FirstSection(Profile& p, const std::string& sfold) {
  for (Section& s : p.sections)
    if (s.fold == sfold) return &s;
  return nullptr;
}

// Where a new line of s goes: after its last line that is not blank, so the blank lines that
// separate it from the next section stay in place.
size_t InsertPoint(const Profile& p, const Section& s) {
  size_t at = s.header + 1;
  for (size_t i = s.header + 1; i < s.end; ++i)
    if (!Trim(p.lines[i]).empty()) at = i + 1;
  return at;
}

void EraseLines(Profile& p, std::vector<std::pair<size_t, size_t>> ranges) {
  for (auto it = ranges.rbegin(); it != ranges.rend(); ++it)
    p.lines.erase(p.lines.begin() + static_cast<ptrdiff_t>(it->first),
                  p.lines.begin() + static_cast<ptrdiff_t>(it->second));
}

void SetKey(Profile& p, const std::string& section, const std::string& key, std::string_view value) {
  std::string sfold = Fold(section);
  if (const Entry* e = FindEntry(p, sfold, Fold(key))) {
    p.lines[e->line] = e->key + "=" + std::string(value);
    return;
  }
  std::string line = key + "=" + std::string(value);
  if (Section* s = FirstSection(p, sfold)) {
    p.lines.insert(p.lines.begin() + static_cast<ptrdiff_t>(InsertPoint(p, *s)), line);
    return;
  }
  p.lines.push_back("[" + section + "]");
  p.lines.push_back(line);
}

void DeleteKey(Profile& p, const std::string& section, const std::string& key) {
  std::string sfold = Fold(section), kfold = Fold(key);
  std::vector<std::pair<size_t, size_t>> ranges;
  for (const Section& s : p.sections) {
    if (s.fold != sfold) continue;
    for (const Entry& e : s.entries)
      if (e.fold == kfold) ranges.emplace_back(e.line, e.line + 1);
  }
  EraseLines(p, ranges);
}

void DeleteSection(Profile& p, const std::string& section) {
  std::string sfold = Fold(section);
  std::vector<std::pair<size_t, size_t>> ranges;
  for (const Section& s : p.sections)
    if (s.fold == sfold) ranges.emplace_back(s.header, s.end);
  EraseLines(p, ranges);
}

void ReplaceSection(Profile& p, const std::string& section, const std::vector<std::string>& body) {
  std::string sfold = Fold(section);
  std::vector<std::pair<size_t, size_t>> later;
  const Section* first = nullptr;
  for (const Section& s : p.sections) {
    if (s.fold != sfold) continue;
    if (first)
      later.emplace_back(s.header, s.end);
    else
      first = &s;
  }
  if (!first) {
    p.lines.push_back("[" + section + "]");
    p.lines.insert(p.lines.end(), body.begin(), body.end());
    return;
  }
  size_t from = first->header + 1, to = InsertPoint(p, *first);
  EraseLines(p, later);
  p.lines.erase(p.lines.begin() + static_cast<ptrdiff_t>(from), p.lines.begin() + static_cast<ptrdiff_t>(to));
  p.lines.insert(p.lines.begin() + static_cast<ptrdiff_t>(from), body.begin(), body.end());
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// Names that would not read back as written are refused rather than written into the file.
bool IsWritableSection(std::string_view s) {
  return !s.empty() && !HasLineBreak(s) && FindCloseBracket(s, 0) == std::string_view::npos;
}
bool IsWritableKey(std::string_view k) {
  return !k.empty() && !HasLineBreak(k) && k.find('=') == std::string_view::npos && k[0] != ';' && k[0] != '[';
}

// Parsed files by path; a file whose identity, time or size changed is read again.
//
// Whether it changed is asked of the kernel's change notices rather than by a stat() per key read:
// a cached file and its directory are watched (inotify) before the stat that validates the cache, and
// every read first takes the notices queued since. The kernel queues a notice inside the writer's
// own call (a write, truncation, replacement, rename or removal), so a read that begins after
// another writer's call returned sees that change; a file with a notice is checked by stat() again.
// Where no watch can be had (no inotify, the watch limit reached) the file is checked by stat() on
// every read, as are files of other processes' mmap writes and of network file systems, which
// raise no notice: settings are written by ordinary file writes on a local disk.
struct CacheSlot {
  std::string name;  // the absolute name the caller gave, resolved to path (see Load)
  std::string path;
  dev_t dev;
  ino_t ino;
  int64_t mtimeNs;
  off_t size;
  uint64_t lastUse;
  std::shared_ptr<const Profile> profile;
  int fileWatch;
  int dirWatch;
  bool verified;  // watched, and no notice since the stat that validated it
};

constexpr size_t kCacheSlots = 16;
constexpr uint32_t kFileEvents = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVE_SELF | IN_DELETE_SELF;
constexpr uint32_t kDirEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MOVE_SELF | IN_DELETE_SELF | IN_ONLYDIR;

struct Engine {
  std::mutex mutex;
  std::vector<CacheSlot> cache;
  uint64_t clock = 0;
  int notify = -2;         // inotify descriptor; -2 not opened yet, -1 none to be had
  std::vector<int> watches;  // every watch added and not yet given up
  std::vector<std::string> refused;  // files refused for their size, each once
  std::vector<std::pair<std::string, uint64_t>> toReport;  // refusals not yet told
  ProfileRefusedHandler onRefused = nullptr;
};

Engine& TheEngine() {
  static Engine engine;
  return engine;
}

// No settings file comes near this size; a larger one is damaged, and parsing it would cost
// hundreds of megabytes.
constexpr off_t kMaxProfileBytes = 4 << 20;

// True (and the refusal noted, to be told once) when the file is too large to be a profile. Called
// with the mutex held.
bool TooLarge(Engine& en, const std::string& path, const struct stat& st) {
  if (st.st_size <= kMaxProfileBytes) return false;
  if (std::find(en.refused.begin(), en.refused.end(), path) == en.refused.end()) {
    en.refused.push_back(path);
    en.toReport.emplace_back(path, static_cast<uint64_t>(st.st_size));
  }
  return true;
}

// The engine's mutex; refusals noted while it was held are told after it is released, so that the
// handler may read profiles itself.
class EngineLock {
 public:
  explicit EngineLock(Engine& en) : en_(en), lock_(en.mutex) {}
  ~EngineLock() {
    std::vector<std::pair<std::string, uint64_t>> told;
    told.swap(en_.toReport);
    ProfileRefusedHandler handler = en_.onRefused;
    lock_.unlock();
    if (handler)
      for (const auto& [path, size] : told) handler(path.c_str(), size);
  }
  EngineLock(const EngineLock&) = delete;
  EngineLock& operator=(const EngineLock&) = delete;

 private:
  Engine& en_;
  std::unique_lock<std::mutex> lock_;
};

int64_t MtimeNs(const struct stat& st) {
  return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

int Watch(Engine& en, const std::string& path, uint32_t events) {
  if (en.notify == -2) en.notify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (en.notify < 0) return -1;
  int wd = ::inotify_add_watch(en.notify, path.c_str(), events);
  if (wd >= 0 && std::find(en.watches.begin(), en.watches.end(), wd) == en.watches.end()) en.watches.push_back(wd);
  return wd;
}

// Gives up the watches no slot holds any more (one directory's watch serves all its files).
void PruneWatches(Engine& en) {
  for (size_t i = 0; i < en.watches.size();) {
    int wd = en.watches[i];
    bool used = false;
    for (const CacheSlot& s : en.cache) used = used || s.fileWatch == wd || s.dirWatch == wd;
    if (used) {
      ++i;
      continue;
    }
    ::inotify_rm_watch(en.notify, wd);
    en.watches.erase(en.watches.begin() + static_cast<ptrdiff_t>(i));
  }
}

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Takes the queued notices: every slot one names is checked again; a lost queue checks them all.
void TakeNotices(Engine& en) {
  if (en.notify < 0) return;
  alignas(struct inotify_event) char buf[4096];
  for (;;) {
    ssize_t n = ::read(en.notify, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n < 0 && errno != EAGAIN) {
        for (CacheSlot& s : en.cache) s.verified = false;
      }
      return;
    }
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(struct inotify_event)) <= n;) {
      struct inotify_event ev;
      std::memcpy(&ev, buf + at, sizeof ev);
      bool all = ev.wd < 0 || (ev.mask & IN_Q_OVERFLOW);
      for (CacheSlot& s : en.cache) {
        if (!all && s.fileWatch != ev.wd && s.dirWatch != ev.wd) continue;
        s.verified = false;
        if (ev.mask & IN_IGNORED) {
          if (s.fileWatch == ev.wd) s.fileWatch = -1;
          if (s.dirWatch == ev.wd) s.dirWatch = -1;
        }
      }
      if (ev.mask & IN_IGNORED)
        en.watches.erase(std::remove(en.watches.begin(), en.watches.end(), ev.wd), en.watches.end());
      at += static_cast<ssize_t>(sizeof(struct inotify_event) + ev.len);
    }
  }
}

void Drop(Engine& en, const std::string& path) {
  for (size_t i = 0; i < en.cache.size(); ++i)
    if (en.cache[i].path == path) {
      en.cache.erase(en.cache.begin() + static_cast<ptrdiff_t>(i));
      break;
    }
  PruneWatches(en);
}

bool SameFile(const CacheSlot& slot, const struct stat& st) {
  return slot.dev == st.st_dev && slot.ino == st.st_ino && slot.mtimeNs == MtimeNs(st) && slot.size == st.st_size;
}

// The parsed file, or NULL when it does not exist or cannot be read. Called with the mutex held.
std::shared_ptr<const Profile> Load(Engine& en, LPCSTR file) {
  if (!file) return nullptr;
  TakeNotices(en);
  ++en.clock;
  // An absolute name resolves to the same file until its directory changes, which raises a notice
  // as well; a relative one depends on the working directory and is resolved every time.
  std::string_view name = file;
  bool absolute = !name.empty() && name[0] == '/';
  for (CacheSlot& s : en.cache) {
    if (absolute && s.verified && s.name == name) {
      s.lastUse = en.clock;
      return s.profile;
    }
  }
  std::string path = ResolvePath(file);
  CacheSlot* slot = nullptr;
  for (CacheSlot& s : en.cache)
    if (s.path == path) slot = &s;
  // A name names one slot: the one it resolved to last.
  auto nameSlot = [&](CacheSlot& named) {
    for (CacheSlot& s : en.cache)
      if (s.name == name) s.name.clear();
    if (absolute) named.name = name;
  };
  if (slot && slot->verified) {
    nameSlot(*slot);
    slot->lastUse = en.clock;
    return slot->profile;
  }
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || TooLarge(en, path, st)) {
    Drop(en, path);
    return nullptr;
  }
  // Watched before the look that validates the cache, so that any change after it raises a notice.
  int dirWatch = Watch(en, DirectoryOf(path), kDirEvents);
  int fileWatch = Watch(en, path, kFileEvents);
  if (dirWatch >= 0 && fileWatch >= 0 &&
      (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || TooLarge(en, path, st))) {
    Drop(en, path);
    return nullptr;
  }
  bool watched = fileWatch >= 0 && dirWatch >= 0;
  if (slot && SameFile(*slot, st)) {
    nameSlot(*slot);
    slot->fileWatch = fileWatch;
    slot->dirWatch = dirWatch;
    slot->verified = watched;
    slot->lastUse = en.clock;
    PruneWatches(en);
    return slot->profile;
  }
  std::string data;
  std::shared_ptr<const Profile> profile;
  if (ReadWholeFile(path, data)) profile = std::make_shared<const Profile>(Parse(data));
  if (slot) {
    en.cache.erase(en.cache.begin() + (slot - en.cache.data()));
  } else if (profile && en.cache.size() >= kCacheSlots) {
    size_t oldest = 0;
    for (size_t i = 1; i < en.cache.size(); ++i)
      if (en.cache[i].lastUse < en.cache[oldest].lastUse) oldest = i;
    en.cache.erase(en.cache.begin() + static_cast<ptrdiff_t>(oldest));
  }
  if (profile) {
    en.cache.push_back({std::string(), path, st.st_dev, st.st_ino, MtimeNs(st), st.st_size, en.clock, profile,
                        fileWatch, dirWatch, watched});
    nameSlot(en.cache.back());
  }
  PruneWatches(en);
  return profile;
}

// Copies s and a NUL, cut to the buffer; returns the length copied, size - 1 when cut.
DWORD CopyString(std::string_view s, LPSTR buf, DWORD size) {
  if (s.size() < size) {
    std::memcpy(buf, s.data(), s.size());
    buf[s.size()] = '\0';
    return static_cast<DWORD>(s.size());
  }
  size_t n = CutLength(s, size - 1);
  std::memcpy(buf, s.data(), n);
  std::memset(buf + n, 0, size - n);
  return size - 1;
}

// Copies items as a double-NUL list; a list cut to the buffer ends in two NULs and returns size - 2.
DWORD CopyList(const std::vector<std::string_view>& items, LPSTR buf, DWORD size) {
  size_t need = 1;
  for (std::string_view s : items) need += s.size() + 1;
  if (need <= size) {
    size_t pos = 0;
    for (std::string_view s : items) {
      std::memcpy(buf + pos, s.data(), s.size());
      pos += s.size();
      buf[pos++] = '\0';
    }
    buf[pos] = '\0';
    return static_cast<DWORD>(need - 1);
  }
  if (size < 2) {
    buf[0] = '\0';
    return 0;
  }
  size_t cap = size - 2, pos = 0;
  for (std::string_view s : items) {
    if (pos + s.size() + 1 <= cap) {
      std::memcpy(buf + pos, s.data(), s.size());
      pos += s.size();
      buf[pos++] = '\0';
      continue;
    }
    size_t n = CutLength(s, cap - pos);
    std::memcpy(buf + pos, s.data(), n);
    pos += n;
    break;
  }
  std::memset(buf + pos, 0, size - pos);
  return size - 2;
}

std::vector<std::string_view> SectionNames(const Profile* p) {
  std::vector<std::string_view> names;
  if (!p) return names;
  for (size_t i = 0; i < p->sections.size(); ++i) {
    const Section& s = p->sections[i];
    if (s.name.empty()) continue;
    bool seen = false;
    for (size_t j = 0; j < i && !seen; ++j) seen = p->sections[j].fold == s.fold;
    if (!seen) names.push_back(s.name);
  }
  return names;
}

// The entries of every section named section, each key once (its first occurrence).
std::vector<const Entry*> SectionEntries(const Profile* p, LPCSTR section) {
  std::vector<const Entry*> out;
  if (!p) return out;
  std::string sfold = Fold(Trim(section));
  for (const Section& s : p->sections) {
    if (s.fold != sfold) continue;
    for (const Entry& e : s.entries) {
      bool seen = false;
      for (const Entry* o : out) seen = seen || o->fold == e.fold;
      if (!seen) out.push_back(&e);
    }
  }
  return out;
}

std::string_view Unquote(std::string_view v) {
  if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0]) return v.substr(1, v.size() - 2);
  return v;
}

// Runs edit on the file's lines and writes the result back whole.
BOOL Rewrite(LPCSTR file, ProfileCreate create, const std::function<void(Profile&)>& edit) {
  if (!file) return FALSE;
  Engine& en = TheEngine();
  EngineLock lock(en);
  std::string path = ResolvePath(file);
  struct stat st;
  bool exists = ::stat(path.c_str(), &st) == 0;
  if (exists && TooLarge(en, path, st)) return FALSE;
  std::string data;
  if (exists ? !ReadWholeFile(path, data) : create != ProfileCreate::Allow) return FALSE;
  Profile p = Parse(data);
  edit(p);
  if (!exists && p.lines.empty()) return TRUE;
  std::string out = Serialize(p);
  if (exists && out == data) return TRUE;
  bool ok = WriteFileAtomic(path, out.data(), out.size());
  Drop(en, path);
  return ok ? TRUE : FALSE;
}

}  // namespace

DWORD GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR buf, DWORD size, LPCSTR file) {
  if (!buf || size == 0) return 0;
  Engine& en = TheEngine();
  EngineLock lock(en);
  std::shared_ptr<const Profile> p = Load(en, file);
  if (!section) return CopyList(SectionNames(p.get()), buf, size);
  if (!key) {
    std::vector<std::string_view> keys;
    for (const Entry* e : SectionEntries(p.get(), section)) keys.push_back(e->key);
    return CopyList(keys, buf, size);
  }
  const Entry* e = p ? FindEntry(*p, Fold(Trim(section)), Fold(Trim(key))) : nullptr;
  if (e) return CopyString(Unquote(e->value), buf, size);
  std::string_view d = def ? def : "";
  while (!d.empty() && IsBlank(static_cast<unsigned char>(d.back()))) d.remove_suffix(1);
  return CopyString(d, buf, size);
}

UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int def, LPCSTR file) {
  if (!section || !key) return static_cast<UINT>(def);
  Engine& en = TheEngine();
  EngineLock lock(en);
  std::shared_ptr<const Profile> p = Load(en, file);
  const Entry* e = p ? FindEntry(*p, Fold(Trim(section)), Fold(Trim(key))) : nullptr;
  std::string_view v = e ? Unquote(e->value) : std::string_view();
  if (v.empty()) return static_cast<UINT>(def);
  size_t i = 0;
  bool negative = false;
  if (v[0] == '-' || v[0] == '+') {
    negative = v[0] == '-';
    ++i;
  }
  UINT n = 0;
  if (i + 1 < v.size() && v[i] == '0' && (v[i + 1] == 'x' || v[i + 1] == 'X')) {
    for (i += 2; i < v.size(); ++i) {
      char c = v[i];
      int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (d < 0) break;
      n = n * 16 + static_cast<UINT>(d);
    }
  } else {
    for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) n = n * 10 + static_cast<UINT>(v[i] - '0');
  }
  return negative ? 0u - n : n;
}

DWORD GetPrivateProfileSection(LPCSTR section, LPSTR buf, DWORD size, LPCSTR file) {
  if (!buf || size == 0) return 0;
  if (!section) {
    buf[0] = '\0';
    return 0;
  }
  Engine& en = TheEngine();
  EngineLock lock(en);
  std::shared_ptr<const Profile> p = Load(en, file);
  std::vector<std::string> lines;
  for (const Entry* e : SectionEntries(p.get(), section)) lines.push_back(e->key + "=" + e->value);
  return CopyList(std::vector<std::string_view>(lines.begin(), lines.end()), buf, size);
}

DWORD GetPrivateProfileSectionNames(LPSTR buf, DWORD size, LPCSTR file) {
  return GetPrivateProfileString(nullptr, nullptr, nullptr, buf, size, file);
}

BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file, ProfileCreate create) {
  if (!section) return FALSE;
  std::string s(Trim(section));
  if (!IsWritableSection(s)) return FALSE;
  if (!key) return Rewrite(file, create, [&](Profile& p) { DeleteSection(p, s); });
  std::string k(Trim(key));
  if (!IsWritableKey(k)) return FALSE;
  if (!value) return Rewrite(file, create, [&](Profile& p) { DeleteKey(p, s, k); });
  std::string_view v = value;
  if (HasLineBreak(v)) return FALSE;
  return Rewrite(file, create, [&](Profile& p) { SetKey(p, s, k, v); });
}

BOOL WritePrivateProfileKeys(LPCSTR section, const std::vector<std::pair<std::string, std::optional<std::string>>>& keys,
                             LPCSTR file) {
  if (!section) return FALSE;
  std::string s(Trim(section));
  if (!IsWritableSection(s)) return FALSE;
  std::vector<std::pair<std::string, const std::optional<std::string>*>> edits;
  for (const auto& [key, value] : keys) {
    std::string k(Trim(key));
    if (!IsWritableKey(k) || (value && HasLineBreak(*value))) return FALSE;
    edits.emplace_back(k, &value);
  }
  return Rewrite(file, ProfileCreate::Deny, [&](Profile& p) {
    for (const auto& [k, value] : edits) {
      if (*value)
        SetKey(p, s, k, **value);
      else
        DeleteKey(p, s, k);
      Index(p);  // the next edit finds the lines where this one left them
    }
  });
}

BOOL WritePrivateProfileSection(LPCSTR section, LPCSTR lines, LPCSTR file, ProfileCreate create) {
  if (!section) return FALSE;
  std::string s(Trim(section));
  if (!IsWritableSection(s)) return FALSE;
  if (!lines) return Rewrite(file, create, [&](Profile& p) { DeleteSection(p, s); });
  std::vector<std::string> body;
  for (const char* l = lines; *l; l += std::strlen(l) + 1) {
    std::string_view line = l;
    std::string_view t = Trim(line);
    if (HasLineBreak(line) || (!t.empty() && t[0] == '[')) return FALSE;
    body.emplace_back(line);
  }
  return Rewrite(file, create, [&](Profile& p) { ReplaceSection(p, s, body); });
}

void SetProfileRefusedHandler(ProfileRefusedHandler handler) {
  Engine& en = TheEngine();
  std::lock_guard<std::mutex> lock(en.mutex);
  en.onRefused = handler;
}

bool WasProfileRefused(LPCSTR file) {
  if (!file) return false;
  Engine& en = TheEngine();
  std::lock_guard<std::mutex> lock(en.mutex);
  return std::find(en.refused.begin(), en.refused.end(), ResolvePath(file)) != en.refused.end();
}
