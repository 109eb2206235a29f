// Initial data: turns the server's stock and futures initial-data packets and contract updates into
// the code tables, the live quote arrays, the display order and the code-search rows, keeps the
// cache files of the last packets, and chooses the initial-data requests at login.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/market_records.h"
#include "core/messages.h"

constexpr uint16_t PKT_ZQ_INIT_FULL = 0x101;
constexpr uint16_t PKT_ZQ_INIT_DATA = 0x102;
constexpr uint16_t PKT_ZQ_INIT_SINCE = 0x111;
constexpr uint16_t PKT_QH_INIT = 0x8101;
constexpr uint16_t PKT_QH_UPDATE = 0x8106;

constexpr size_t INIT_REQUEST_SIZE = 19;

constexpr const char* ZQ_CACHE_FILE = "VudeRude0.dat";
constexpr const char* QH_CACHE_FILE = "VudeRude1.dat";

#pragma pack(push, 1)

// The head of the stock initial data.
struct ST_ZqInitHead {
  uint16_t type;
  int16_t cacheMark;  // 0 as the server sent it, -1 read from the cache file
  uint8_t echoed[6];
  uint32_t dataTime;  // seconds since 1970
  ST_MarketHead sz;   // its category first indexes count from 0 within Shenzhen
  ST_MarketHead sh;
  int16_t shMapSize;  // Shanghai number map
  int16_t szMapSize;
  int32_t expectedStocks;   // not used
  int32_t expectedFutures;  // not used
};
static_assert(sizeof(ST_ZqInitHead) == 274);
constexpr size_t ZQ_INIT_HEAD_SIZE = sizeof(ST_ZqInitHead);

// The head of the futures initial data and of a contract update.
struct ST_QhInitHead {
  uint16_t type;
  int16_t cacheMark;
  uint8_t echoed[6];
  uint32_t dataTime;
  int16_t contracts;
  int16_t markets;  // ST_QhMarket records
  int16_t keys;     // ST_PzKey records
  uint8_t reserved[2];
};
static_assert(sizeof(ST_QhInitHead) == 22);
constexpr size_t QH_INIT_HEAD_SIZE = sizeof(ST_QhInitHead);

// One contract of the futures initial data and of a contract update.
struct ST_QhContractInit {
  uint8_t market;
  char code[6];
  uint8_t type;
  char id[14];           // futures use 8-23 with the series index in the last two; option-like 8-31
  int16_t series;        // futures
  char name[8];          // futures and other markets; option-like ids continue here
  uint8_t varietyFlags;
  int16_t index;         // contract updates only
  uint8_t kindFlags;
  uint8_t decimals;
  int32_t priceBase;
  int32_t openInterest;  // a combination with a full id: the rest of the id, NUL-terminated
  char abbr[2];          // bytes 45-48 hold the 4-byte abbreviation of the code record ...
  int16_t optionSeries;  // ... and option-like contracts their series index in the last two
};
static_assert(sizeof(ST_QhContractInit) == 49);

// Reference figures of a stock for the intraday panes, by stock number.
struct ST_ZqRefPrice {
  float value[3];
};
static_assert(sizeof(ST_ZqRefPrice) == 12);

// A stock's finance record, by stock number; stored for the pages that read it.
struct ST_ZqFinance {
  uint8_t data[33];
};
static_assert(sizeof(ST_ZqFinance) == 33);

#pragma pack(pop)

// Shanghai stock numbers first, then the Shenzhen numbers.
extern ST_ZqRefPrice* g_pZqRefPrices;
extern ST_ZqFinance* g_pZqFinance;
extern int32_t g_nZqRefPrices;

struct ST_CodeRec;
// A stock's finance record by its stock number (Shenzhen numbers from ZQ_SZ_NUMBER_BASE), null when
// the records are not loaded or hold none for it.
const ST_ZqFinance* FindZqFinance(const ST_CodeRec* rec);
// The stock's reference figures by the same numbering; null when there are none for it.
const ST_ZqRefPrice* FindZqRefPrice(const ST_CodeRec* rec);

// The figures of a finance record, in record order: F0, F1 (tradable shares, in ten thousands), F2 to
// F5, and the number of quarters F2 covers (0 a whole year).
struct ZqFinanceFields {
  double f0, f1;
  float f2, f3, f4, f5;
  uint8_t quarters;
};
ZqFinanceFields DecodeZqFinance(const ST_ZqFinance& rec);

// Display order of the futures table: the other markets, then the exchange futures (FixPzSortArray);
// the options, then the other option-like contracts (ExtPzSortArray). Entries are table indexes.
extern std::vector<int32_t> FixPzSortArray;
extern int32_t g_nFixPzOthers;   // leading entries of FixPzSortArray that are other markets
extern std::vector<int32_t> ExtPzSortArray;
extern int32_t g_nExtPzOptions;  // leading entries of ExtPzSortArray that are options
// First table index of the option-like part (= g_nQhCodes when there is none).
extern int32_t g_nQhOptionLikeFirst;

// What initial-data processing asks of the frame around it; every call defaults to nothing.
class CInitDataHost {
 public:
  virtual ~CInitDataHost() = default;
  virtual void PostAction(int /*action*/) {}
  virtual void LayoutCarePz(int /*stocks*/) {}
  virtual void SendPushSubscription(int /*mask*/) {}
  // Enters the formulas, blocks and hot-key commands into the code-search list.
  virtual void AddWizardCommandRows() {}
  virtual void SendRequest(const uint8_t* /*data*/, size_t /*length*/) {}
  virtual void ShowProgress(const char* /*text*/) {}
  virtual void CloseProgress() {}
  // Out of memory or rows: the frame shows the text and closes without asking.
  virtual void FatalError(const char* /*text*/) {}
};

// The initial-data state the frame keeps, with the processing over it.
class CInitData {
 public:
  // Cache files live in the application directory (g_strAppDir).
  explicit CInitData(CInitDataHost* host);

  // Acts on 0x102, 0x8101 and 0x8106; other types and malformed packets change nothing.
  // Returns false only for a refused packet of one of those types.
  bool ProcInitData(const uint8_t* packet, size_t length);
  // -1 the file does not exist; 0 it cannot be read or was refused; 1 processed.
  int LoadInitDataFile(const char* name);
  // Sends the initial-data requests of a login (the stock request and, while wanted, the futures one).
  void RequestInitData(int64_t now);

  void ApplyQhContractUpdate(const uint8_t* record, int index);
  void LinkPzSlot(int index);
  // Fill the code-search row of a contract (a new row when row is -1).
  void SetQhCodeRow(int index, int row);
  void SetQhOptionRow(int index, int row);

  // Data times: unsigned 32-bit seconds since 1970 on the wire, so they run to 2106.
  int64_t m_tZqInitTime = 0;
  int64_t m_tQhInitTime = 0;
  bool m_bFullInitNext = true;
  bool m_bNoZqData = true;
  bool m_bQhInitPending = true;
  bool m_bInitFromCache = false;
  int64_t m_tInitRequest = 0;

 private:
  bool ProcZqInitData(const uint8_t* p, size_t length);
  bool ProcQhInitData(const uint8_t* p, size_t length);
  bool ProcQhUpdate(const uint8_t* p, size_t length);
  bool AllocateQhTables(int32_t count);
  int FillQhTables(const uint8_t* p, int32_t count);
  void LinkOptionsToUnderlyings();
  void WriteCache(const char* name, const uint8_t* p, size_t length);

  CInitDataHost* m_host;
};

// Frees every table initial data built and clears the table globals (the frame's destruction).
void FreeInitDataTables();

// The 19-byte request of one initial-data type with the time of the data held.
void MakeInitRequest(uint16_t type, int32_t time, uint8_t out[INIT_REQUEST_SIZE]);

// Where a row chosen in the code-search list goes.
enum CodeSelectionRoute {
  SEL_ROUTE_NONE,        // key -1
  SEL_ROUTE_COMMAND,     // post WM_COMMAND command to the frame (formulas and menu commands)
  SEL_ROUTE_KEY,         // post WM_KEYDOWN virtualKey with lParam 0xFFFF0000 to the active view, else the frame
  SEL_ROUTE_RECORD,      // select record; send VK_RETURN to the active view when toView, else to the frame
  SEL_ROUTE_BAD_KEY,     // "CodeList Error", the input is reset
};
struct ST_CodeSelection {
  CodeSelectionRoute route = SEL_ROUTE_NONE;
  uint32_t command = 0;
  int virtualKey = 0;
  const ST_CodeRec* record = nullptr;
  int wizardMode = 0;       // 1 stock, 2 futures
  bool codeAsInput = false; // a stock's code becomes the input text
  bool toView = false;
};
// Where the frame's OnCodeSelected (command 33199) sends the row the code-search popup chose.
// activePageType: the page type of the active view, or -1 without one.
ST_CodeSelection RouteCodeSelection(int32_t key, int activePageType);
