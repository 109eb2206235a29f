// CTechTu: the chart draw object of a K-line page: the bars of one contract in one period, the
// stack of panes that draw them, the live last bar, the cursor, the time axis and the title bar.
#pragma once

#include <cstdint>
#include <vector>

#include "chart/bar_records.h"
#include "chart/chart_request.h"
#include "chart/ex_rights_store.h"
#include "chart/hist_files.h"
#include "chart/layout_files.h"
#include "core/market_records.h"
#include "core/trade_session.h"
#include "core/trading_hours.h"
#include "pages/draw_obj.h"
#include "platform/afx/cstring.h"
#include "platform/afx/types.h"

class CBasePageView;
class CCursorInfoTable;
class CChartDataDlg;
class CDC;
class CIntervalStatDlg;
class CFont;
class CTechGraph;
class CQuoteStripTable;
class CTitleStrip;

constexpr BYTE CHART_KIND_TICK = 2;
constexpr BYTE CHART_KIND_KLINE = 4;
constexpr BYTE CHART_KIND_COMPARISON = 6;
constexpr BYTE CHART_FLAGS_OPEN_INTEREST = 2;  // the whole flags byte, as the panes compare it
constexpr BYTE CHART_FLAG_KEEP_PRICES = 0x08;  // zero and negative prices are legal
constexpr BYTE CHART_FLAG_NO_VOLUME = 0x10;    // no volume panes; quotes count with change mark bit 0

// Reply type bits of bar replies.
constexpr uint16_t BAR_REPLY_TAIL = 0x01;       // an 8-byte tail: the day's volume and amount
constexpr uint16_t BAR_REPLY_NO_OLDER = 0x04;   // the server holds nothing older

// Pane geometry of the chart.
constexpr int CHART_MARGIN_LEFT = 64;
constexpr int CHART_MARGIN_TOP = 14;
constexpr int CHART_MARGIN_RIGHT = 2;
constexpr int CHART_MARGIN_RIGHT_WIDE = 64;
constexpr int CHART_MARGIN_RIGHT_DAYS = 45;  // a trend's percentages beside its price axis
constexpr int CHART_TIME_AXIS = 20;
constexpr float CHART_DEFAULT_BAR_WIDTH = 6;
constexpr float CHART_MAX_BAR_WIDTH = 100;
// The most bars a request asks for: the count travels as a negative int16.
constexpr int CHART_MAX_ASK = 32767;

// Owner values of the hint popup's tips: an ex-rights event, an information item.
constexpr int CHART_TIP_EXRIGHTS = 8;
constexpr int CHART_TIP_INFO_ITEM = 16;

// The drawing store's key of a chart: contract, selector and period.
#pragma pack(push, 1)
struct ST_DrawingKey {
  uint8_t key[7];
  uint8_t key2[7];
  uint8_t selector;
  uint8_t selector2;
  uint8_t reserved[2];
  uint8_t period;
  uint8_t zero[9];
};
static_assert(sizeof(ST_DrawingKey) == 28);
#pragma pack(pop)

// Picks a formula indicator for a chart command in the chooser's mode (1, 2 on comparison charts, 0x11
// on tick charts); the id the pane creates it by, -1 for none. The frame installs the formula chooser.
using IndicatorChooser = int (*)(uint8_t mode, CBasePageView* view);
void InstallIndicatorChooser(IndicatorChooser chooser);

// The bars of a reply that may be taken: stock date codes made times, cut at the first that names
// no time or does not follow the one before.
int UsableReplyBars(std::vector<ST_KLine>& bars, bool stockDates);

class CTechTu : public CDrawObj {
  DECLARE_DYNAMIC(CTechTu)

 public:
  // Members only: the panes' tests and the subclasses start here.
  CTechTu();
  // A K-line chart of the contract in the period, panes from the default list; days > 0 in the
  // 1-minute period makes a trend of that many days on the contract's session axis.
  CTechTu(CBasePageView* view, const ST_ContractKey* key, int period, BYTE chartFlags, int selector, int days = 0);
  ~CTechTu() override;

  // ---- what the panes read ----
  // The ex-rights record of the bar's date, or null.
  ST_ExRightsRec* FindExRightsItem(int bar);
  // Whether an information item is dated on the bar's day.
  bool FindInfoItem(int bar) const;
  // The first information item dated on the bar's day, or null.
  const ST_InfoItem* FindInfoItemOf(int bar) const;
  // YYYYMMDD of the bar's local day; 0 outside the bars.
  int32_t BarDateCode(int bar) const;
  // Leg 1 or 2 of a comparison chart, else -1 (the main contract).
  int LegIndex(int leg) const { return m_byKind == CHART_KIND_COMPARISON && (leg == 1 || leg == 2) ? leg - 1 : -1; }

  // ---- panes and data ----
  // The panes of the chart's layout, else one per default name (names with "VOL" skipped under
  // CHART_FLAG_NO_VOLUME).
  void CreatePanes(CBasePageView* view, const char* const* names, int count);
  ST_LayoutKey LayoutKey() const;
  // The panes' heights and indicators go into the layout store for the chart's key.
  virtual void RememberCurrentLayout(CBasePageView* view);
  // The panes' layout as they stand, at their normal heights while one pane is maximised.
  ST_ChartLayout CurrentLayout(CBasePageView* view);
  void OnViewDestroy(CBasePageView* view) override;
  // The panes, the chart, the time and value labels, in drawing order; the view then owns them.
  void RegisterDrawObjs(CBasePageView* view);
  // The bars to request for the new period.
  int SetPeriod(int period, const ST_ContractKey* key, CBasePageView* view, BOOL relayout);
  // Installs the contract (null: the current one again); the bars to request.
  virtual int SetContract(const ST_ContractKey* key, CBasePageView* view);
  // Bar replies tagged with the view's current request; everything else is dropped.
  void OnCommData(const ST_CommEvent* event, CBasePageView* view) override;
  // A bar reply's body after the header: the checks and the merge; false when it was refused.
  bool TakeBarReply(uint16_t type, const BYTE* body, size_t size, int n, CBasePageView* view);
  void AddBars(const ST_KLine* bars, int count, CBasePageView* view);
  // Bars older than the held ones go in front; with none held they become the bars.
  void MergeBars(const ST_KLine* bars, int count);
  int FindBarByTime(int32_t t, int mode) const;
  void Refresh(CBasePageView* view) override;
  bool UpdateLiveBar(int* index, CBasePageView* view);
  void Recompute(CBasePageView* view, BOOL keepAdjust, int firstChanged);
  void ComputeIndicators(CBasePageView* view, int firstChanged, int shift = 0);
  virtual void GetDrawingKey(ST_DrawingKey* out) const;
  virtual int NeedsServerHistory();
  // The local day history before a request: bars still to ask for, -1 (ask normally) or
  // HIST_ALREADY_LOADED (send nothing).
  int32_t LoadLocalHistory(CBasePageView* view);
  // The bars rebuilt from the long history and computed; notify applies the live quote at once.
  virtual void ApplyLongHis(CBasePageView* view, BOOL notify);
  void RebuildFromLongHis();
  bool HasLongHis() const { return (m_longHis.flags & HIST_LOADED) && !IsIntradayPeriod(m_nPeriod); }
  int TakeLastReplyCount();
  // Formula indicators of that name are rebuilt in every pane.
  void OnFormulaChanged(const char* name, CBasePageView* view);

  // ---- price adjustment and stock information ----
  // The stock's ex-rights records from the store (nothing for other markets); the records kept.
  int LoadExRights();
  // 价格复权: mode 0, 1, 2 or 4; the same mode does nothing; without records or on intraday periods
  // only the mode is kept. On, the bars the routines update stay raw and the panes see an adjusted copy.
  virtual void SetPriceAdjust(int mode, CBasePageView* view);
  // Whether the panes see adjusted prices.
  bool PriceAdjustOn() const;
  // The adjusted copy again from the raw bars: whole when fresh, else only the last bar.
  void ApplyPriceAdjust(BOOL fresh);
  // The caption and text of a record's tip.
  void FormatExRights(const ST_ExRightsRec& rec, CString* caption, CString* text) const;
  // The tip of an ex-rights event at the bottom of the main pane, or of an information item at its
  // top, beside the device point; TRUE when the point names one.
  BOOL ShowExRightsTip(CPoint logical, CPoint screen, CBasePageView* view);
  // A double click on the shown item's tip lists the stock's information items.
  void ShowStockInfoList(CBasePageView* view);
  // The stock's information index (.HID) of a stock day chart, and the newest item's date and time.
  void LoadInfoIndex();
  // An information-index reply for the chart's stock replaces or extends the index and its file.
  void OnInfoIndexReply(const uint8_t* packet, size_t size, CBasePageView* view);

  // ---- layout, cursor, keys ----
  void CalcMargins();
  // The panes into the view's layout cells of column 0, the time axis below the last.
  void LayoutSubObjects(CBasePageView* view);
  BOOL MoveTo(const RECT* rect, CBasePageView* view) override;
  void Draw(CDC* pDC, const RECT* clip) override;
  virtual void DrawTitleBar(CDC* pDC);
  virtual void DrawTimeAxis(CDC* pDC);
  // A trend's axis: each day's session marks, its first labelled with its date.
  void DrawDayAxis(CDC* pDC);
  // With a button: the pane under the point is selected and a bar moves the cursor; a double click
  // maximises a lower pane (again: restores); off the bars a right click hides the cursor.
  int HitTest(int x, int y, CBasePageView* view, int flags) override;
  // A drag of the cursor, re-selecting the pane the point comes into.
  void MoveHandleTo(int n, int x, int y, CBasePageView* view) override;
  // The selection frame moves to the pane.
  void SelectPane(int pane, CBasePageView* view);
  // A pane takes the whole height of the panes, or gives it back when it already has it.
  void ToggleMaximised(int pane, CBasePageView* view);
  // 专家指示 (33082, 33083) and 第二坐标选择指标 (33084): the formula chooser's choice into the pane.
  void ChooseIndicator(UINT id, CTechGraph* pane, CBasePageView* view);
  // The technical-analysis commands the page hands its chart.
  void OnChartCommand(UINT id, CBasePageView* view);
  // The bars under two points of the panes: a K-line chart opens 区间统计 and zooms to the range it
  // returns; with noDialog, and on other charts, the chart zooms to the range at once.
  void IntervalStat(CPoint p1, CPoint p2, CBasePageView* view, BOOL noDialog);
  // The bar width that shows first..last across the panes (five bars at least), scrolled to first.
  void ZoomToRange(int first, int last, CBasePageView* view);
  // The bar under x in the panes, clamped to the bars held; -1 without bars.
  int BarAtX(int x) const;
  // 查看图表数据: the chart's records listed in a modal dialog that stays told of new ticks.
  void OpenDataViewer(CBasePageView* view);
  // 1 幅图 .. 8 幅图: panes added from the chart's default list (else the built-in indicator of the
  // pane's number) or removed from the end; the view's rows follow.
  void SetPaneCount(int n, CBasePageView* view);
  // 图表属性存为缺省: the current panes become the default layout of the chart's store.
  void SaveAsDefault(CBasePageView* view);
  // End and Home without a cursor: the selected pane's first indicator becomes the next or previous
  // built-in one.
  void StepIndicator(BOOL previous, CBasePageView* view);
  // The indicator-overlay switch (command 33096), program-wide.
  static BOOL s_bOverlay;
  BOOL OnKeyDown(int vk, int repeat, int flags, CBasePageView* view) override;
  // A bar's double click (and command 33097 with the cursor bar) asks for that day's trend; off the
  // bars (hit 0) it opens the selected pane's parameter dialog.
  void OnDoubleClick(int hit, CBasePageView* view) override;
  // A stock K-line bar's day trend asked for, shown by the page's small trend; false when the
  // chart has none to ask for.
  bool SendDayTrendRequest(int bar, CBasePageView* view);
  // A cursor that moves inside the shown bars repaints only its pieces (CursorPieces); one that
  // scrolls the panes repaints the chart.
  void SetCursor(int bar, CBasePageView* view, int y);
  // What a cursor step repaints: the lines at the old bar and at the cursor (a strip a pane below
  // its titles), the labels' old and new places, the time axis, the value box and every pane's
  // titles. The count written into out.
  static constexpr int kCursorPieces = 2 * 8 + 8 + 7;
  // Where the labels and the value box were before the step (empty: hidden).
  struct ST_CursorPlaces {
    CRect time, value, box;
  };
  ST_CursorPlaces CursorPlaces() const;
  int CursorPieces(int oldBar, const ST_CursorPlaces& old, CRect* out) const;
  // The value at y at the left axis, beside the pane under y; hidden for -1 or outside the panes.
  void ShowValueLabel(int y, CBasePageView* view);
  // direction > 0 in (Up), < 0 out (Down), 0 no change; the bars needed afterwards.
  int Zoom(int direction, CBasePageView* view);
  int BarsNeeded();
  // The bar after from where the time axis writes a new label; -1 none.
  int NextAxisLabel(int from, int last) const;
  void FormatCursorTime(int bar, char* out, size_t size) const;
  // The left-most and right-most bar of the first pane's window.
  int FirstVisibleBar() const;
  int LastVisibleBar() const;

  // ---- the trend's day axis ----
  // The time of a slot of the day that starts at base.
  int32_t SlotTime(int32_t base, int slot) const;
  int SlotsPerDay() const;
  // The slot of a time on the session axis; -1 outside the session's windows.
  int SlotOf(int32_t t) const;
  // The local day a time trades for: a night counts with the following day.
  int32_t TrendDayOf(int32_t t) const;
  // Flat bars at the previous close (or the price base) up to index upTo of out.
  void FillSlots(std::vector<ST_KLine>& out, int upTo, const ST_KLine* previous, size_t dayStart, int32_t dayBase) const;
  // The first bar of the days shown and the days laid out, from the bars and the last data time.
  void FindDayWindow();
  // Today's minute bars into their slots; older bars stay as they came.
  void BuildDaySlots();
  // A reply's or quote's time becomes the last data time when it is later and not far ahead.
  void NoteDataTime(int32_t t);
  // The index of today's first slot.
  int TodayStart() const;
  // A night record's slot time: the night part from its open on the evening before the trading day
  // whose midnight is base, then the day part.
  int32_t NightSlotTime(int32_t base, int slot) const;
  // The last bar the cursor may stand on: on a trend the laid-out day's last slot, past the minutes.
  int LastCursorBar() const;
  // The time of a bar, or of a trend slot past the last minute with data.
  int32_t CursorBarTime(int bar) const;
  // Lays the days wanted out again from the bars held; WidenDays returns the bars still to ask for.
  void RelayoutDays(CBasePageView* view);
  int WidenDays(CBasePageView* view);
  void SetDaysTitle();

  // ---- the value box and the quote strip ----
  // The value box (row set 6 on a trend, else 2) and the quote strip above the panes.
  void CreateBoxes(CBasePageView* view);
  void PlaceBoxes();
  void SetBoxesContract(CBasePageView* view);
  // The values of the cursor's bar into the box; hidden without a cursor.
  virtual void UpdateDataBox(CBasePageView* view);
  // The strip names the contract itself: the title bar leaves the name out.
  bool TitleStripNamesContract() const;
  // The live minute into its slot (a new day lays the slots again); false when it has none.
  bool PlaceLiveMinute(const ST_KLine& bar, bool opened, int* index);

  BYTE m_byChartFlags = 0;
  BYTE m_bySelector = 0;
  int32_t m_nPriceDivisor = 1;
  int16_t m_nDecimals = 0;
  int m_nPeriod = PERIOD_DAY;
  uint16_t m_nCustomMin = 0;
  int32_t m_nVolDivisor = 1;
  int32_t* m_pReqState = nullptr;
  const ST_KLine* m_pBars = nullptr;
  int m_nBarCount = 0;
  const ST_TickRec* m_pTicks = nullptr;  // tick charts: one per bar
  // Comparison charts: the bars and price scale of legs 1 and 2.
  const ST_KLine* m_pLegBars[2] = {};
  int m_nLegBarCount[2] = {};
  int32_t m_nLegDivisor[2] = {1, 1};
  int16_t m_nLegDecimals[2] = {};
  // Multi-day trend: days asked for and laid out, first bar of the days shown, slots on a screen
  // and the session that cuts a day into parts.
  int m_nDaysWanted = 0;
  int m_nDaysLaidOut = 0;
  int m_nFirstShownBar = 0;
  int m_nSlotsPerScreen = 0;
  const ST_JyTime* m_pSession = nullptr;
  int32_t m_nDayBase = 0;  // midnight of the shown day
  int32_t m_nLastDataTime = 0;  // the latest time a reply or quote carried, not far ahead; 0 none
  int32_t m_nPriceBase = 0;
  int m_nSelectedPane = 0;
  int m_nMaximisedPane = -1;  // the pane that has the whole height, -1 none
  BYTE m_bCursorShown = 0;
  std::vector<ST_ExRightsRec> m_exRights;   // store order, newest first
  ExRightsStock m_exRightsStock;            // the events and details they come from
  std::vector<int> m_exRightsEventOf;       // each record's event
  std::vector<ST_InfoItem> m_infoItems;     // the information index as kept
  std::vector<int32_t> m_infoDates;         // YYYYMMDD, ascending
  int32_t m_nInfoLatestDate = 0;
  int32_t m_nInfoLatestTime = 0;
  BYTE m_byAdjust = 0;  // 价格复权 mode

  std::vector<CTechGraph*> m_panes;  // top to bottom; pane 0 the price pane
  CTitleStrip* m_pTimeLabel = nullptr;
  CTitleStrip* m_pValueLabel = nullptr;
  CCursorInfoTable* m_pDataBox = nullptr;
  CQuoteStripTable* m_pTitleBox = nullptr;
  BYTE m_bWideRight = 0;
  ST_ContractKey m_key{};
  BYTE m_bHaveKey = 0;
  CString m_strTitle;       // contract title of the title bar
  CString m_strPeriodTitle;
  int32_t m_nDayVol = 0;
  int32_t m_nDayAmount = 0;
  int32_t m_nExchOffset = 0;
  int m_nCursor = -1;
  int m_nCursorY = -1;
  float m_fBarWidth = CHART_DEFAULT_BAR_WIDTH;
  CRect m_rcMargins;
  CRect m_rcPaneArea;
  CRect m_rcTimeAxis;
  CFont* m_pAxisFont = nullptr;
  int m_nTextHeight = 14;
  int m_nLastReplyCount = 0;
  int16_t m_nTakenTag = 0;  // the tag of the last bar reply taken
  int16_t m_nStamp = 0;
  BYTE m_bHaveReply = 0;
  BYTE m_bFirstLoad = 1;
  ST_LongHistory m_longHis;
  ST_LayoutChoice m_layout;
  CChartDataDlg* m_pDataViewer = nullptr;  // while the data viewer is open
  CIntervalStatDlg* m_pIntervalDlg = nullptr;  // while 区间统计 is open
  // The ticks of the first reply that carried them, for the side panels.
  std::vector<BYTE> m_firstTicks;

 protected:
  std::vector<ST_KLine> m_bars;  // what m_pBars shows, the raw bars while adjusted

 private:
  void InitMembers();
  void DeletePanes();
  CTechGraph* MakePane(CBasePageView* view, int index, const char* name, const ST_ChartIndEntry* saved = nullptr);
  // The panes of m_layout; false when it gives none.
  bool CreateLayoutPanes(CBasePageView* view, const char* const* names, int count);
  // The pane whose plot holds y, else -1.
  int PaneAt(int y) const;
  void SetPaneBarWidths(CBasePageView* view);
  void ScrollPanesTo(CBasePageView* view, int first);
  // The day-bar stores in the contract's quote: a copy of the held last bar or zeros.
  void RepairPrices(ST_KLine* bars, int count, const ST_KLine* previous) const;

  std::vector<ST_KLine> m_adjusted;  // the adjusted copy m_pBars shows while adjustment is on
  std::vector<int32_t> m_barDates;   // YYYYMMDD of each bar while adjusted
  void SetInfoItems(std::vector<ST_InfoItem> items);
  // A trend's minute bars as they came, from which its slots are laid.
  std::vector<ST_KLine> m_minutes;
  // The live minute into m_minutes: a new one appended, else the last one updated.
  void KeepLiveMinute(const ST_KLine& bar, bool opened);
  BYTE m_bOwnsObjects = 1;       // until the view takes the panes and labels
  // The bars the time axis last found its labels at, and what it found them from: a cursor step
  // draws the axis again over the same bars, without the calendar arithmetic.
  struct ST_AxisLabelsOf {
    const ST_KLine* bars;
    int count, first, last, period;
    int32_t firstTime, lastTime;
    bool operator==(const ST_AxisLabelsOf&) const = default;
  };
  ST_AxisLabelsOf m_axisLabelsOf{};
  std::vector<int> m_axisLabelBars;
};
