/*
 * Keeps recent trade messages in a fixed ring and carries texts to the user interface. AddMessage
 * stores an entry under the mutex and then posts a notice to the panel, which answers it by
 * calling ShowNewestMessage. ShowMessage picks either that ring or a box of the main frame, and
 * logs the text. Texts for the frame travel as heap blocks whose pointer goes with the posted
 * message, so this code gives them up at the post.
 */
#include "trade/ui/trade_messages.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "core/common_utils.h"
#include "core/messages.h"
#include "platform/afx/atomic_file.h"

std::atomic<uint8_t> g_bTradeMsgPopup{1};

namespace {

// Copies at most max bytes of the length bytes at text into dst (max + 1 bytes), ending on a whole
// GBK character, and terminates it.
void CopyCapped(char* dst, size_t max, const char* text, size_t length) {
  // The copy gives GbkSafeLength a NUL-terminated string, which the source need not be; a null
  // text becomes an empty one.
  std::string whole(text != nullptr ? text : "", text != nullptr ? length : 0);
  const size_t n = GbkSafeLength(whole.c_str(), max);
  std::memcpy(dst, whole.data(), n);
  dst[n] = '\0';
}

void CopyCapped(char* dst, size_t max, const char* text) {
  CopyCapped(dst, max, text, text != nullptr ? std::strlen(text) : 0);
}

int64_t SystemClock() { return static_cast<int64_t>(std::time(nullptr)); }

}  // namespace

COLORREF TradeMsgColor(uint8_t type) {
  if (type == TRADE_MSG_BLUE) return TRADE_MSG_COLOR_BLUE;
  if (type == TRADE_MSG_RED) return TRADE_MSG_COLOR_RED;
  return TRADE_MSG_COLOR_BLACK;
}

void CTradeMsgRing::AddMessage(const char* text, uint8_t type, uint8_t beep) {
  const int64_t now = (clock_ != nullptr ? clock_ : SystemClock)();
  {
    CSingleLock lock(&mutex_, TRUE);
    // A ring that is still filling takes the next free slot. A full one takes the slot after the
    // newest, which holds the oldest entry: with newest_ at 99 the index wraps to 0.
    int index = size_;
    if (size_ < TRADE_MSG_RING_SIZE) {
      ++size_;
    } else {
      index = newest_ + 1;
      if (index < 0 || index >= TRADE_MSG_RING_SIZE) index = 0;
    }
    // All adding threads share prefix_, so it is compared, rewritten and copied under the lock.
    if (now != prefixSecond_) {
      const time_t t = static_cast<time_t>(now);
      struct tm local {};
      localtime_r(&t, &local);
      std::snprintf(prefix_, sizeof prefix_, " %02d:%02d:%02d ", local.tm_hour, local.tm_min, local.tm_sec);
      prefixSecond_ = now;
    }
    char line[TRADE_MSG_TEXT_SIZE];
    const size_t head = std::strlen(prefix_);
    std::memcpy(line, prefix_, head);
    // A prefix such as " 09:30:05 " takes 10 bytes, which leaves 200 - 1 - 10 = 189 for the
    // message and one for the NUL.
    CopyCapped(line + head, TRADE_MSG_TEXT_SIZE - 1 - head, text);
    ST_TradeMsg& e = ring_[index];
    e.type = type;
    e.beep = beep;
    e.time = static_cast<int32_t>(now);
    e.text = line;
    newest_ = index;
    ++added_;
  }
  // Runs after the lock is released, so no host call is made while holding it. Whoever turns the
  // flag from false to true posts; a failed post has to clear it again, or no later entry would
  // ask the panel to show it.
  if (!notifyPending_.exchange(true)) {
    const HWND panel = host_->PanelWindow();
    if (panel == 0 || !PostMessage(panel, UM_TRADE_NOTIFY, TN_NEW_MESSAGE, 0)) notifyPending_.store(false);
  }
}

void CTradeMsgRing::ShowNewestMessage() {
  // Cleared before the ring is read: an entry added from here on posts its own request.
  notifyPending_.store(false);
  ST_TradeMsg shown;
  {
    CSingleLock lock(&mutex_, TRUE);
    if (added_ == lastShown_) return;
    lastShown_ = added_;
    if (newest_ < 0 || newest_ >= TRADE_MSG_RING_SIZE || newest_ >= size_) {
      newest_ = 0;
      return;
    }
    // Copied out so that the host can draw without the lock while other threads overwrite the
    // slot.
    shown = ring_[newest_];
  }
  const int64_t now = (clock_ != nullptr ? clock_ : SystemClock)();
  // The distance is tested both ways, as the clock may have been moved: an entry 6 seconds ahead
  // is dropped like one 6 seconds old, while one exactly 5 seconds away is shown.
  if (shown.time == 0 || now - shown.time > TRADE_MSG_SHOW_SECONDS || shown.time - now > TRADE_MSG_SHOW_SECONDS) return;
  host_->ShowMessageLine(shown.text, TradeMsgColor(shown.type));
  if (shown.beep != 0 && host_->FrameWindow() != 0) {
    PostMessage(host_->FrameWindow(), UM_BEEP, BEEP_FREQUENCY, BEEP_DURATION);
  }
}

BOOL CTradeMsgRing::ShowMessage(const char* text, int length, const void* block, int blockLength) {
  // Each call has its own copy: a second error never replaces the first before the frame shows it.
  char buffer[TRADE_ERROR_TEXT_MAX + 1];
  // A positive length bounds the scan, so such a text needs no NUL; with zero or less the text
  // must be terminated.
  const size_t n = text == nullptr ? 0 : length > 0 ? strnlen(text, static_cast<size_t>(length)) : std::strlen(text);
  CopyCapped(buffer, TRADE_ERROR_TEXT_MAX, text, n);
  if (host_->PanelVisible()) {
    AddMessage(buffer, TRADE_MSG_RED, 1);
  } else if (g_bTradeMsgPopup.load() != 0 && host_->FrameWindow() != 0) {
    auto* copy = new ST_UiMessageBlock{};
    copy->hwnd = host_->PanelWindow();
    std::memcpy(copy->text, buffer, sizeof copy->text);
    // The block must not be touched after this call, since the frame may already have handled and
    // freed it.
    PostMessage(host_->FrameWindow(), UM_UI_REQUEST, UIR_MESSAGE, reinterpret_cast<LPARAM>(copy),
                DeleteLParam<ST_UiMessageBlock>);
  }
  AppendLogLine(g_strTradeErrLog, buffer);
  if (block != nullptr && blockLength != 0) WriteLogBinary(block, blockLength);
  return TRUE;
}

// The result tells whether the request was posted; the call does not wait for the box.
BOOL CTradeMsgRing::PostFrameText(const char* text) {
  auto* b = new ST_UiTextBlock{};
  b->hwnd = host_->PanelWindow();
  CopyCapped(b->text, TRADE_FRAME_TEXT_MAX, text);
  return PostMessage(host_->FrameWindow(), UM_UI_REQUEST, UIR_TEXT, reinterpret_cast<LPARAM>(b),
                     DeleteLParam<ST_UiTextBlock>);
}

BOOL CTradeMsgRing::PostFrameTitledText(const char* text, const char* title, uint8_t flag) {
  auto* b = new ST_UiTitledTextBlock{};
  b->hwnd = host_->PanelWindow();
  b->flag = flag;
  CopyCapped(b->title, TRADE_FRAME_TITLE_MAX, title);
  CopyCapped(b->text, TRADE_FRAME_TITLED_TEXT_MAX, text);
  return PostMessage(host_->FrameWindow(), UM_UI_REQUEST, UIR_TITLED_TEXT, reinterpret_cast<LPARAM>(b),
                     DeleteLParam<ST_UiTitledTextBlock>);
}

void CTradeMsgRing::Load(const char* path) {
  std::string bytes;
  CSingleLock lock(&mutex_, TRUE);
  size_ = 0;
  newest_ = -1;
  if (!ReadWholeFile(path, bytes)) return;
  // The division drops an incomplete record at the end: 420 bytes give 2 records of 206, and the
  // last 8 bytes are ignored.
  int n = static_cast<int>(bytes.size() / sizeof(ST_TradeMsgRec));
  if (n > TRADE_MSG_RING_SIZE) n = TRADE_MSG_RING_SIZE;
  for (int i = 0; i < n; ++i) {
    ST_TradeMsgRec r;
    std::memcpy(&r, bytes.data() + static_cast<size_t>(i) * sizeof r, sizeof r);
    ST_TradeMsg& e = ring_[i];
    e.type = r.type;
    e.beep = r.beep;
    e.time = r.time;
    // A text that fills its field without a NUL is taken to its last whole character below 200.
    char text[TRADE_MSG_TEXT_SIZE];
    CopyCapped(text, TRADE_MSG_TEXT_SIZE - 1, r.text, strnlen(r.text, sizeof r.text));
    e.text = text;
  }
  size_ = n;
  newest_ = n - 1;
  // Counts the loaded entries as already shown, so that a notice without a new entry does not
  // bring up an old message.
  lastShown_ = added_;
}

bool CTradeMsgRing::Save(const char* path) const {
  // Held through the file write as well, so an AddMessage on another thread waits until the save
  // is done.
  CSingleLock lock(&mutex_, TRUE);
  if (size_ == 0) {
    DeleteFileQuiet(path);
    return true;
  }
  std::string bytes(static_cast<size_t>(size_) * sizeof(ST_TradeMsgRec), '\0');
  int from = 0;
  // A ring that is not full already lies in order from slot 0. In a full one the oldest entry
  // follows the newest: with newest_ at 41, from is 42 and the loop visits 42 to 99, then 0 to 41.
  // With newest_ at 99, from is 100 and the modulo brings it back to 0.
  if (size_ >= TRADE_MSG_RING_SIZE) from = newest_ >= 0 && newest_ < size_ ? newest_ + 1 : size_;
  for (int k = 0; k < size_; ++k) {
    const ST_TradeMsg& e = ring_[(from + k) % size_];
    ST_TradeMsgRec r{};
    r.type = e.type;
    r.beep = e.beep;
    r.time = e.time;
    if (e.text.GetLength() < TRADE_MSG_TEXT_SIZE) std::memcpy(r.text, static_cast<const char*>(e.text), e.text.GetLength());
    std::memcpy(bytes.data() + static_cast<size_t>(k) * sizeof r, &r, sizeof r);
  }
  return WriteFileAtomic(path, bytes.data(), bytes.size());
}

int CTradeMsgRing::Size() const {
  CSingleLock lock(&mutex_, TRUE);
  return size_;
}

int CTradeMsgRing::Newest() const {
  CSingleLock lock(&mutex_, TRUE);
  return newest_;
}

// The index is a slot in the ring, not an age. The entry is returned as a copy made under the
// lock, and a slot outside the filled part gives an empty one.
ST_TradeMsg CTradeMsgRing::Entry(int index) const {
  CSingleLock lock(&mutex_, TRUE);
  if (index < 0 || index >= size_) return ST_TradeMsg{};
  return ring_[index];
}
