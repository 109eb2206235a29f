/*
 * Keeps the news titles in a mapped array in ascending id order, and builds and reads the packets
 * that concern them. OpenNewsStore maps the array and loads the end of the news file into it.
 * MergeNewsTitles converts a title packet, sorts it and merges it in place, dropping the oldest
 * titles when room runs out. The lookup by id relies on that order, and the text request and reply
 * each work on a single title. SaveNewsFile writes the array back and has to run before
 * CloseNewsStore, which unmaps it.
 */
#include "market/news_store.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>

#include "platform/afx/atomic_file.h"
#include "platform/afx/bytes.h"

// Where in the file the loaded records begin, in bytes; SaveNewsFile keeps what lies before. With
// 0 the table becomes the whole file.
int g_nNewsFileOffset = 0;
uint32_t g_dwFirstPushedNewsId = 0;
uint32_t g_dwLastPushedNewsId = 0;
ST_NewsTitle g_curNewsItem{};
char g_szNewsCaption[96] = {};
int16_t g_nNewsTextTag = 0;
std::vector<std::vector<int16_t>> g_newsTypeLists;

namespace {

constexpr size_t kMappingSize = NEWS_RECORD_SIZE * NEWS_CAPACITY;

// The packet's titles, converted and ordered; kept between packets so a merge allocates nothing.
std::vector<ST_NewsTitle> g_scratch;

bool ById(const ST_NewsTitle& a, const ST_NewsTitle& b) { return a.newsId < b.newsId; }

// Orders the records by id (unsigned), drops id 0, and of equal ids keeps the last one given.
int SortTitles(ST_NewsTitle* t, int n) {
  // Ids 5, 0, 3, 5 become 5, 3, 5, then 3, 5, 5 and at last 3, 5. The stable sort leaves equal ids
  // in the order given, so the one kept is the later.
  int kept = 0;
  for (int i = 0; i < n; ++i)
    if (t[i].newsId != 0) t[kept++] = t[i];
  // Packets come in order; only a disordered one pays for the sort's buffer.
  if (!std::is_sorted(t, t + kept, ById)) std::stable_sort(t, t + kept, ById);
  int out = 0;
  for (int i = 0; i < kept; ++i) {
    if (i + 1 < kept && t[i + 1].newsId == t[i].newsId) continue;
    t[out++] = t[i];
  }
  return out;
}

// Loads the newest NEWS_LOAD_RECORDS whole records of the file.
void LoadNewsFile(const std::string& newsFile) {
  g_nNewsTitles = 0;
  g_nNewsFileOffset = 0;
  FILE* f = std::fopen(newsFile.c_str(), "rb");
  if (f == nullptr) return;
  long size = 0;
  if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
  // The division leaves out a partial record at the end of the file.
  long n = size > 0 ? size / static_cast<long>(NEWS_RECORD_SIZE) : 0;
  long first = n > NEWS_LOAD_RECORDS ? n - NEWS_LOAD_RECORDS : 0;
  int want = static_cast<int>(n - first);
  int got = 0;
  if (want > 0 && std::fseek(f, first * static_cast<long>(NEWS_RECORD_SIZE), SEEK_SET) == 0)
    got = static_cast<int>(std::fread(g_pNewsTitles, NEWS_RECORD_SIZE, static_cast<size_t>(want), f));
  std::fclose(f);
  if (got != want) return;
  g_nNewsFileOffset = static_cast<int>(first * static_cast<long>(NEWS_RECORD_SIZE));
  int kept = 0;
  for (int i = 0; i < got; ++i)
    if (g_pNewsTitles[i].newsId != 0) g_pNewsTitles[kept++] = g_pNewsTitles[i];
  // Equal ids next to each other both stay: only the order is mended.
  std::stable_sort(g_pNewsTitles, g_pNewsTitles + kept, ById);
  g_nNewsTitles = kept;
}

// RC4 state of one key.
struct Rc4 {
  uint8_t s[256];
  uint8_t i = 0, j = 0;
  explicit Rc4(const char* key) {
    for (int k = 0; k < 256; ++k) s[k] = static_cast<uint8_t>(k);
    uint8_t jj = 0;
    for (int k = 0; k < 256; ++k) {
      // The key repeats every eight bytes, so it must hold at least eight; NewsScrambleKey returns
      // exactly that many.
      jj = static_cast<uint8_t>(jj + s[k] + static_cast<uint8_t>(key[k & 7]));
      const uint8_t t = s[k];
      s[k] = s[jj];
      s[jj] = t;
    }
  }
  uint8_t Next() {
    i = static_cast<uint8_t>(i + 1);
    const uint8_t si = s[i];
    j = static_cast<uint8_t>(j + si);
    const uint8_t sj = s[j];
    s[i] = sj;
    s[j] = si;
    return s[static_cast<uint8_t>(si + sj)];
  }
};

// Bytes that never change and that nothing changes into: the end of a text, the blank and the
// control codes a text carries.
constexpr std::array<bool, 256> kKeptBytes = [] {
  std::array<bool, 256> kept{};
  for (uint8_t b : {0x00, 0x09, 0x0A, 0x0D, 0x20}) kept[b] = true;
  return kept;
}();
bool IsKeptByte(uint8_t b) { return kKeptBytes[b]; }

}  // namespace

NewsOpen OpenNewsStore(const std::string& newsFile) {
  CloseNewsStore();
  // A name no other process can guess or open, removed at once: the section is this process's alone.
  std::random_device rd;
  char name[64];
  std::snprintf(name, sizeof name, "/NewsTitleMMF-%d-%08x", static_cast<int>(getpid()), rd());
  int fd = shm_open(name, O_CREAT | O_EXCL | O_RDWR, 0600);
  if (fd < 0) return NewsOpen::kNoMapping;
  // The section lives on through fd and then through the mapping, so the name, and later the
  // descriptor, can go.
  shm_unlink(name);
  if (ftruncate(fd, static_cast<off_t>(kMappingSize)) != 0) {
    close(fd);
    return NewsOpen::kNoMapping;
  }
  void* view = mmap(nullptr, kMappingSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  if (view == MAP_FAILED) return NewsOpen::kNoView;
  g_pNewsTitles = static_cast<ST_NewsTitle*>(view);
  g_scratch.reserve(NEWS_CAPACITY);
  LoadNewsFile(newsFile);
  return NewsOpen::kOk;
}

void CloseNewsStore() {
  if (g_pNewsTitles != nullptr) munmap(g_pNewsTitles, kMappingSize);
  g_pNewsTitles = nullptr;
  g_nNewsTitles = 0;
}

bool SaveNewsFile(const std::string& newsFile) {
  if (g_pNewsTitles == nullptr) return false;
  std::string bytes;
  if (g_nNewsFileOffset > 0) {
    std::string old;
    // The records before the loaded ones stay; a file that lost them gets the table alone.
    if (ReadWholeFile(newsFile, old) && old.size() >= static_cast<size_t>(g_nNewsFileOffset))
      bytes.assign(old, 0, static_cast<size_t>(g_nNewsFileOffset));
  }
  bytes.append(reinterpret_cast<const char*>(g_pNewsTitles), NEWS_RECORD_SIZE * static_cast<size_t>(g_nNewsTitles));
  return WriteFileAtomic(newsFile, bytes.data(), bytes.size());
}

uint32_t NewsNumAtClose(uint32_t oldNewsNum) {
  // A pushed id wins outright. A stored title counts only when its id is above the old number:
  // with 100 as the old number and 90 as the newest id, the result is 100.
  if (g_dwLastPushedNewsId != 0) return g_dwLastPushedNewsId;
  if (g_pNewsTitles != nullptr && g_nNewsTitles > 0 && g_pNewsTitles[g_nNewsTitles - 1].newsId > oldNewsNum)
    return g_pNewsTitles[g_nNewsTitles - 1].newsId;
  return oldNewsNum;
}

int InterpolateNewsIndex(const ST_NewsTitle* table, uint32_t id, int lo, int hi) {
  // The table must ascend by id. The result is a place in it, or -2 for an id below the range, -3
  // for one above it, and -1 for an id missing inside it or an empty range.
  if (table == nullptr || hi < lo) return -1;
  const uint32_t first = table[lo].newsId, last = table[hi].newsId;
  if (id <= first) return id == first ? lo : -2;
  if (id >= last) return id == last ? hi : -3;
  // After the tests above, first < id < last holds, so the divisor is not 0. f is measured from
  // the high end and nudged towards the middle: for id 1895 among ids 1000 to 2000 at places 0 to
  // 100, 0.105 becomes 0.135, e is 13 and the first probe is 87. From there on the search halves
  // the range.
  double f = static_cast<double>(last - id) / static_cast<double>(last - first);
  if (f < 0.4) f += 0.03;
  if (f > 0.6) f -= 0.03;
  const int e = static_cast<int>(f * (hi - lo));
  int probe = hi - e;
  if (probe == lo) probe = lo + 1;
  if (e == 0) probe = hi - 1;
  while (lo <= hi) {
    const uint32_t at = table[probe].newsId;
    if (at == id) return probe;
    if (id < at) hi = probe - 1;
    else lo = probe + 1;
    probe = lo + (hi - lo) / 2;
  }
  return -1;
}

int FindNewsById(uint32_t id) {
  if (g_pNewsTitles == nullptr || g_nNewsTitles <= 0 || id == 0) return -1;
  int i = InterpolateNewsIndex(g_pNewsTitles, id, 0, g_nNewsTitles - 1);
  if (i >= 0) return i;
  // A miss is checked against the whole table, newest first, so it costs a full pass.
  for (int k = g_nNewsTitles - 1; k >= 0; --k)
    if (g_pNewsTitles[k].newsId == id) return k;
  return -1;
}

bool IsNewsTypeInMenuItem(int16_t type, int item) {
  if (item == 0) return true;
  if (item < 0 || item > static_cast<int>(g_newsTypeLists.size())) return false;
  const std::vector<int16_t>& list = g_newsTypeLists[static_cast<size_t>(item - 1)];
  return std::find(list.begin(), list.end(), type) != list.end();
}

std::string NewsScrambleKey(uint32_t id, int16_t piece) {
  const uint32_t n = id * 2654435761u + static_cast<uint32_t>(static_cast<uint16_t>(piece)) * 40503u + 0x2545F491u;
  char digits[16];
  // Ten digits with leading zeros, of which the last eight are the key: n = 42 gives 0000000042
  // and then 00000042.
  std::snprintf(digits, sizeof digits, "%010u", n);
  return std::string(digits + 2, 8);
}

uint8_t ScrambleNewsByte(uint8_t b, uint8_t key) {
  // Applying the same key byte twice gives b back: 0x41 with 0x01 becomes 0x40 and returns to
  // 0x41. With 0x61 it would become a blank, so it stays 0x41 both ways.
  const auto x = static_cast<uint8_t>(b ^ key);
  return IsKeptByte(b) || IsKeptByte(x) ? b : x;
}

int16_t DescrambleNewsText(char* buf, uint32_t id, int16_t piece, int16_t len) {
  // Length 0 asks for the text to be measured. The + 1 lets a text that is too long come out over
  // the limit and be refused with -1.
  if (len == 0) len = static_cast<int16_t>(strnlen(buf, NEWS_SCRAMBLE_PIECE + 1));
  if (len < 0 || len > NEWS_SCRAMBLE_PIECE) return -1;
  Rc4 rc4(NewsScrambleKey(id, piece).c_str());
  for (int16_t k = 0; k < len; ++k) {
    auto* b = reinterpret_cast<uint8_t*>(buf + k);
    *b = ScrambleNewsByte(*b, rc4.Next());
  }
  return len;
}

void ConvertNewsTitles(ST_NewsTitle* dst, const uint8_t* src, int n, int16_t day) {
  for (int r = 0; r < n; ++r) {
    ST_NewsTitle& t = dst[r];
    std::memcpy(&t, src + NEWS_WIRE_RECORD * static_cast<size_t>(r), NEWS_WIRE_RECORD);
    // Trimming stops at one byte, because length 0 would make DescrambleNewsText measure the title
    // itself. Blanks and zeros can be cut before descrambling, which leaves them unchanged.
    int len = sizeof t.title;
    while (len > 1 && (t.title[len - 1] == ' ' || t.title[len - 1] == '\0')) t.title[--len] = '\0';
    DescrambleNewsText(t.title, t.newsId, t.type, static_cast<int16_t>(len));
    t.serverDay = day;
  }
}

void FormatNewsCaption(char* out, const ST_NewsTitle& title) {
  std::time_t when = title.time;
  std::tm tm{};
  localtime_r(&when, &tm);
  // The time takes 11 characters and the title at most 81, so out needs 93 bytes with the
  // terminator; g_szNewsCaption has 96.
  size_t n = std::strftime(out, 12, "%m-%d %H:%M", &tm);
  size_t len = strnlen(title.title, 81);
  std::memcpy(out + n, title.title, len);
  out[n + len] = '\0';
}

NewsMerge MergeNewsTitles(const uint8_t* packet, size_t length, int16_t day, NewsDropFn onDrop, void* context) {
  if (length < NEWS_TITLES_HEAD) return NewsMerge::kBad;
  const int32_t count = LoadLE<int32_t>(packet + 10);
  if (count < 0 || static_cast<size_t>(count) > (length - NEWS_TITLES_HEAD) / NEWS_WIRE_RECORD) return NewsMerge::kBad;
  if (g_pNewsTitles == nullptr || count == 0) return NewsMerge::kIgnored;
  if (g_scratch.size() < static_cast<size_t>(count)) g_scratch.resize(static_cast<size_t>(count));
  ST_NewsTitle* in = g_scratch.data();
  ConvertNewsTitles(in, packet + NEWS_TITLES_HEAD, count, day);
  int n = SortTitles(in, count);
  if (n == 0) return NewsMerge::kIgnored;
  // Of a packet larger than the table, the newest titles.
  if (n > NEWS_CAPACITY) {
    in += n - NEWS_CAPACITY;
    n = NEWS_CAPACITY;
  }
  // Noted before the merge, so the ids count even if the packet is then ignored for want of room.
  if (LoadLE<uint16_t>(packet) == PKT_NEWS_PUSH) {
    if (g_dwFirstPushedNewsId == 0) g_dwFirstPushedNewsId = in[0].newsId;
    g_dwLastPushedNewsId = in[n - 1].newsId;
  }
  ST_NewsTitle* table = g_pNewsTitles;
  int c = g_nNewsTitles;
  if (c == 0) {
    std::memcpy(table, in, NEWS_RECORD_SIZE * static_cast<size_t>(n));
    g_nNewsTitles = n;
    g_nNewsFileOffset = 0;
    return NewsMerge::kMerged;
  }
  if (in[n - 1].newsId < table[0].newsId) {
    // A packet wholly older than the table goes in only while space remains; it does not push
    // newer titles out.
    if (c + n >= NEWS_CAPACITY) return NewsMerge::kIgnored;
    std::memmove(table + n, table, NEWS_RECORD_SIZE * static_cast<size_t>(c));
    std::memcpy(table, in, NEWS_RECORD_SIZE * static_cast<size_t>(n));
    g_nNewsTitles = c + n;
    return NewsMerge::kMerged;
  }
  int dups = 0;
  for (int j = 0; j < n; ++j)
    if (std::binary_search(table, table + c, in[j], ById)) ++dups;
  // The oldest of table and packet together that find no room: the table's leave it, the packet's
  // are not taken.
  int drop = c + n - dups - NEWS_CAPACITY;
  // As an example, take room for 10: table ids 1 to 9 and packet ids 9 to 12 share one id, so 9 +
  // 4 - 1 - 10 = 2 records must go, and these are ids 1 and 2.
  int i = 0, j = 0;
  for (; drop > 0; --drop) {
    if (j < n && (i >= c || in[j].newsId < table[i].newsId)) {
      ++j;
    } else {
      if (j < n && in[j].newsId == table[i].newsId) {
        ++j;
        --dups;
      }
      ++i;
    }
  }
  if (i > 0) {
    // The callback sees the leaving records still at the start of the table, before the move
    // overwrites them.
    if (onDrop != nullptr) onDrop(context, table, i);
    std::memmove(table, table + i, NEWS_RECORD_SIZE * static_cast<size_t>(c - i));
    c -= i;
    // The dropped records would leave a gap after the file's older part, so that part is given up
    // at the next save.
    g_nNewsFileOffset = 0;
  }
  // From the back, so every stored record moves at most once and only upwards.
  int w = c + (n - j) - dups - 1;
  const int total = w + 1;
  int t = c - 1;
  // Ends once the packet is used up: what is left of the table then already stands in its place.
  for (int k = n - 1; k >= j;) {
    if (t >= 0 && table[t].newsId > in[k].newsId) {
      table[w--] = table[t--];
    } else {
      if (t >= 0 && table[t].newsId == in[k].newsId) --t;
      table[w--] = in[k--];
    }
  }
  g_nNewsTitles = total;
  return NewsMerge::kMerged;
}

void BuildNewsTextRequest(uint8_t* out, const ST_NewsTitle& title, int16_t today, int16_t tag) {
  std::memset(out, 0, NEWS_TEXT_REQUEST_SIZE);
  // A title whose server day is today is asked for by its locator pair, another one by id and
  // type.
  const bool fromToday = title.serverDay == today;
  StoreLE<uint16_t>(out, fromToday ? PKT_NEWS_TEXT_TODAY : PKT_NEWS_TEXT_BY_ID);
  StoreLE<int16_t>(out + 8, tag);
  StoreLE<int16_t>(out + 10, 1);
  // Copies: the record is packed.
  const uint32_t key = fromToday ? uint32_t{title.textLocator} : uint32_t{title.newsId};
  const int16_t key2 = fromToday ? int16_t{title.textLocator2} : int16_t{title.type};
  StoreLE<uint32_t>(out + 13, key);
  StoreLE<int16_t>(out + 17, key2);
}

bool ReadNewsTextReply(const uint8_t* packet, size_t length, int16_t tag, const ST_NewsTitle& title, std::string* text) {
  if (length < NEWS_TEXT_HEAD || tag == 0 || LoadLE<int16_t>(packet + 8) != tag) return false;
  const int16_t len = LoadLE<int16_t>(packet + 10);
  text->clear();
  if (len <= 0) return true;
  if (len > NEWS_MAX_TEXT || static_cast<size_t>(len) > length - NEWS_TEXT_HEAD) return false;
  char buf[NEWS_MAX_TEXT];
  std::memcpy(buf, packet + NEWS_TEXT_HEAD, static_cast<size_t>(len));
  // Each piece has a key of its own, counted from 1: a text 10 bytes longer than
  // NEWS_SCRAMBLE_PIECE is a full piece 1 and 10 bytes of piece 2.
  int16_t piece = 1;
  for (int off = 0; off < len; off += NEWS_SCRAMBLE_PIECE, ++piece)
    DescrambleNewsText(buf + off, title.newsId, piece, static_cast<int16_t>(std::min(NEWS_SCRAMBLE_PIECE, len - off)));
  // The last byte is overwritten so that buf ends in a zero for assign.
  buf[len - 1] = '\0';
  text->assign(buf);
  return true;
}

void BuildNewsSupplementRequest(uint8_t* out, int16_t category, int32_t start, int32_t end) {
  std::memset(out, 0, NEWS_SUPPLEMENT_SIZE);
  StoreLE<uint16_t>(out, PKT_NEWS_SUPPLEMENT);
  StoreLE<int16_t>(out + 10, 2);
  StoreLE<int16_t>(out + 13, category);
  StoreLE<int32_t>(out + 15, start);
  StoreLE<int32_t>(out + 22, end);
}

void ParseNewsConfig(const std::string& text, std::vector<NewsMenuEntry>* entries, std::vector<std::vector<int16_t>>* typeLists) {
  entries->clear();
  typeLists->clear();
  // groups counts each # line, separators included; lastGroup is the number of the latest line
  // marked with *. The lines "#A *", "X 1,2", "#-" and "#B 3" give group A with number 1, category
  // X in it, a separator, and category B with group 0. X and B get the commands NEWS_ALL_COMMAND +
  // 1 and + 2.
  int groups = 0, lastGroup = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, std::min<size_t>(end - pos, 199));
    pos = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (line.empty() || line[0] == ';') continue;
    const bool hash = line[0] == '#';
    if (hash) {
      ++groups;
      if (line.size() > 1 && line[1] == '-') {
        entries->push_back({NewsMenuEntry::kSeparator, {}, 0, 0});
        continue;
      }
    }
    const size_t blank = line.find(' ');
    if (blank == std::string::npos) continue;
    NewsMenuEntry e;
    e.name = line.substr(hash ? 1 : 0, blank - (hash ? 1 : 0));
    const std::string rest = line.substr(blank + 1);
    if (hash && rest.find_first_not_of(" \t") != std::string::npos && rest[rest.find_first_not_of(" \t")] == '*') {
      e.kind = NewsMenuEntry::kGroup;
      e.group = lastGroup = groups;
      entries->push_back(e);
      continue;
    }
    // Lines past the limit add neither an entry nor a list, so commands and lists stay in step.
    if (typeLists->size() >= static_cast<size_t>(NEWS_MAX_CATEGORIES)) continue;
    std::vector<int16_t> types;
    size_t p = 0;
    while ((p = rest.find_first_not_of(" ,\t\r\n", p)) != std::string::npos) {
      size_t q = rest.find_first_of(" ,\t\r\n", p);
      if (q == std::string::npos) q = rest.size();
      types.push_back(static_cast<int16_t>(std::atoi(rest.substr(p, q - p).c_str())));
      p = q;
    }
    e.kind = NewsMenuEntry::kCategory;
    e.group = hash ? 0 : lastGroup;
    e.command = NEWS_ALL_COMMAND + 1 + static_cast<unsigned>(typeLists->size());
    typeLists->push_back(std::move(types));
    entries->push_back(e);
  }
}
