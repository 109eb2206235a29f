// The ring of the last 100 trade messages, the error path beside it, and TradeMsg.Log.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/afx/cstring.h"
#include "platform/afx/types.h"
#include "platform/ui/message.h"
#include "trade/session/trade_locks.h"

constexpr int TRADE_MSG_RING_SIZE = 100;
constexpr int TRADE_MSG_TEXT_SIZE = 200;  // with its NUL, in the file record and in the ring
constexpr uint8_t TRADE_MSG_BLUE = 1;
constexpr uint8_t TRADE_MSG_RED = 128;
constexpr int TRADE_MSG_SHOW_SECONDS = 5;  // an entry further from now than this is not shown
constexpr int TRADE_ERROR_TEXT_MAX = 299;
constexpr int TRADE_FRAME_TEXT_MAX = 1000;
constexpr int TRADE_FRAME_TITLE_MAX = 80;
constexpr int TRADE_FRAME_TITLED_TEXT_MAX = 900;

constexpr COLORREF TRADE_MSG_COLOR_BLUE = RGB(0, 0, 255);
constexpr COLORREF TRADE_MSG_COLOR_RED = RGB(255, 0, 0);
constexpr COLORREF TRADE_MSG_COLOR_BLACK = RGB(0, 0, 0);
COLORREF TradeMsgColor(uint8_t type);

struct ST_TradeMsg {
  uint8_t type;  // TRADE_MSG_BLUE, TRADE_MSG_RED, anything else black
  uint8_t beep;
  int32_t time;  // program clock when added
  CString text;  // " %H:%M:%S " of adding, then the message; at most 199 bytes
};

#pragma pack(push, 1)
// One entry of TradeMsg.Log.
struct ST_TradeMsgRec {
  uint8_t type;
  uint8_t beep;
  int32_t time;
  char text[TRADE_MSG_TEXT_SIZE];  // NUL-terminated, zero-filled
};
static_assert(sizeof(ST_TradeMsgRec) == 206);

// UM_UI_REQUEST blocks for the frame's message boxes; the frame gives the focus back to the window
// in the first field and frees the block.
struct ST_UiMessageBlock {  // UIR_MESSAGE: one error text of the panel
  uint32_t hwnd;
  char text[TRADE_ERROR_TEXT_MAX + 1];
};
static_assert(sizeof(ST_UiMessageBlock) == 304);
struct ST_UiTextBlock {  // UIR_TEXT
  uint32_t hwnd;
  char text[TRADE_FRAME_TEXT_MAX + 1];
};
static_assert(sizeof(ST_UiTextBlock) == 1005);
struct ST_UiTitledTextBlock {  // UIR_TITLED_TEXT: title at 5, text at 86
  uint32_t hwnd;
  uint8_t flag;
  char title[TRADE_FRAME_TITLE_MAX + 1];
  char text[TRADE_FRAME_TITLED_TEXT_MAX + 1];
};
static_assert(sizeof(ST_UiTitledTextBlock) == 987);
static_assert(offsetof(ST_UiTitledTextBlock, title) == 5 && offsetof(ST_UiTitledTextBlock, text) == 86);
#pragma pack(pop)

// What the ring needs of the panel that shows it.
class TradeMsgHost {
 public:
  virtual ~TradeMsgHost() = default;
  // The panel, which hears TN_NEW_MESSAGE; 0 while there is none.
  virtual HWND PanelWindow() const = 0;
  // The main frame, which hears UM_BEEP and UM_UI_REQUEST.
  virtual HWND FrameWindow() const = 0;
  virtual bool PanelVisible() const = 0;
  // Replaces the message line by the text in that colour. UI thread.
  virtual void ShowMessageLine(const char* text, COLORREF color) = 0;
};

// The ring. AddMessage and ShowMessage run on any thread; ShowNewestMessage, Load and Save on the
// UI thread.
class CTradeMsgRing {
 public:
  using Clock = int64_t (*)();

  explicit CTradeMsgRing(TradeMsgHost* host) : host_(host) {}

  // The clock of entry times and time prefixes (the program clock by default).
  void SetClock(Clock clock) { clock_ = clock; }

  // Adds an entry, overwriting the oldest once the ring holds 100, and asks the panel to show the
  // newest; while one such request is on its way, no other is posted.
  void AddMessage(const char* text, uint8_t type, uint8_t beep);
  // On TN_NEW_MESSAGE: shows the newest entry unless it was the last shown, is not in the ring or
  // is more than 5 s from now; beeps through the frame when the entry asks.
  void ShowNewestMessage();

  // The error path: the ring (red, beep) while the panel is visible, else with g_bTradeMsgPopup
  // a copy of the text to the frame's message box; TradeErrlog.txt in any case, and the block in
  // the binary log. length 0: the text up to its NUL; at most 299 bytes are taken. Returns the log
  // write's result, the binary log's with a block.
  BOOL ShowMessage(const char* text, int length = 0, const void* block = nullptr, int blockLength = 0);
  // A message box of the frame: text at most 1000 bytes.
  BOOL PostFrameText(const char* text);
  // An error box of the frame titled title (80 bytes) with text (900 bytes).
  BOOL PostFrameTitledText(const char* text, const char* title, uint8_t flag);

  // TradeMsg.Log: at most 100 entries, oldest first. Load replaces the ring; a missing or empty
  // file leaves it empty.
  void Load(const char* path);
  // An empty ring deletes the file; false when it could not be written.
  bool Save(const char* path) const;

  int Size() const;
  int Newest() const;
  ST_TradeMsg Entry(int index) const;

 private:
  TradeMsgHost* host_;
  Clock clock_ = nullptr;
  mutable CRankedMutex mutex_{TradeLockRank::kMessage};
  ST_TradeMsg ring_[TRADE_MSG_RING_SIZE];
  int size_ = 0;
  int newest_ = -1;
  // Adds so far; the display compares it, not the index, so a ring that went round exactly once
  // between two displays still shows its newest entry.
  uint64_t added_ = 0;
  uint64_t lastShown_ = 0;
  // The second whose prefix is in prefix_, so a burst formats the time once.
  int64_t prefixSecond_ = -1;
  char prefix_[16] = {};
  std::atomic<bool> notifyPending_{false};
};

// Cleared by the logout commands so that no boxes appear while accounts log out.
extern std::atomic<uint8_t> g_bTradeMsgPopup;
