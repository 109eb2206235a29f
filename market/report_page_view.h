// CReportPageView: the quote report, a scrolling list of contracts in one report table, fed with
// the quotes of its visible rows, sorted locally or ranked by the server.
#pragma once

#include <cstdint>
#include <vector>

#include "core/menu_items.h"
#include "market/report_table.h"
#include "pages/base_page_view.h"
#include "pages/list_page_state.h"
#include "pages/page_commands.h"

constexpr int LOOK_AHEAD_ROWS = 16;
constexpr int SMALL_LIST_ROWS = 26;  // lists below this are fetched whole and sorted locally
constexpr int ALL_ROWS_RESORT_SECONDS = 10;
constexpr int RANKING_REFRESH_SECONDS = 30;
constexpr UINT ID_BIG_ORDER_FIELDS = 35317;
constexpr UINT ID_COMPOSITE_FIELDS = 35318;
constexpr UINT ID_COMPOSITE_LINK = 35319;
constexpr UINT ID_SELECT_CONTRACT_A = 34998;
constexpr UINT ID_SELECT_CONTRACT_B = 34999;
constexpr UINT ID_SELECT_OPTION_MENU = 33169;
constexpr UINT ID_SELECT_COMB_MENU = 35407;
constexpr UINT ID_BLOCK_SAVE = 33170;
constexpr UINT ID_BLOCK_SAVE_AS = 34931;
constexpr BYTE VIEW_KIND_REPORT = 4;
constexpr BYTE VIEW_KIND_OPTIONS = 24;
constexpr BYTE VIEW_KIND_COMBINATIONS = 25;
constexpr int32_t REPORT_KIND_MASK = 0x0F00;
constexpr int32_t REPORT_KIND_CATEGORY = 0x100;
constexpr int32_t REPORT_KIND_LIST = 0x400;
constexpr int32_t REPORT_KIND_CONTRACT = 0x500;

class CReportPageView : public CBasePageView, public CListPageState, public CInsertReplySink {
  DECLARE_DYNCREATE(CReportPageView)

 public:
  CReportPageView();

  void OnInitialUpdate() override;
  const ST_ContractKey* GetCurrentContract() override;
  void TickTables(int now) override;
  BOOL PreTranslateKey(UINT vk, UINT repeat, UINT flags) override;
  void RequestData() override;
  BOOL LayoutPanes() override;
  BOOL HasRelativeContracts() override;
  BOOL OpenRelativeContract(BYTE selector) override;

  // CListPageState.
  bool KeepsRowList() const override { return true; }
  void TakeRowList(ST_ListRows* out) override;
  void GiveRows(std::vector<ST_BlkItem>&& rows) override;
  void GiveSortByte(uint8_t sort) override;
  int GetTopRow() const override { return m_nTopRow; }
  void SetTopRow(int row) override { m_nTopRow = row; }
  int GetSelectedRow() const override;
  void SetSelectedRow(int row) override;
  int GetTableRowCount() const override;

  // CInsertReplySink.
  uint16_t PendingInsertion() const override { return static_cast<uint16_t>(m_nPendingType); }
  void OnInsertReply(const uint8_t* packet, size_t size) override;

  void BuildRowList();
  // The rows again from the page's definition (after its block file changed), shown from the top.
  void ReloadRows();
  // 板块保存: the changed rows into the page's block; a single-contract page asks for a name first.
  virtual void SaveBlock();
  int16_t GetDefaultTitleSet() const;
  // The page's column set remembered for its menu item, -1 forgotten: 0 done, -1 refused (an index
  // outside the sets, big-order or composite columns shown, a page of one contract).
  int SetTitleSet(int16_t index);
  void SaveHeader() override;
  void SaveHeaderAs() override;
  void EditHeader() override;
  int GetVisibleCount();
  int ShowVisibleRows();
  void RequestRows(int first, int count);
  void RequestRanking();
  void SendBigOrderRequest();
  void MoveRow(int from, int to) override;
  BOOL HasStockRows() const;
  void SortRows();
  void OnSortCommand(UINT id);
  void OnBigOrderFields();
  void OnCompositeFields();
  // The table takes the page's rows, whose associations give the composite columns.
  void GiveRowsToTable();
  // The key of the menu item that defines the page, from the descriptor's key; 0 for one contract.
  int MenuItemId() const;
  // The menu item that defines the page, NULL when it is gone.
  const ST_MenuItemRec* MenuItem() const;
  int Rows() const { return static_cast<int>(m_rows.size()); }

  CString m_strBlockName;
  int m_nBlockId = 0;
  int16_t m_nDefaultTitleSet = -1;
  CReportTable* m_pTable = nullptr;
  std::vector<ST_BlkItem> m_rows;
  int m_nVisRows = 0;
  int m_nTopRow = 0;
  int8_t m_nRowsChanged = -1;  // -1 not a block, 0 as loaded, 1 changed, 2 changed by a row drag
  ST_BlkItem m_pendingKey{};
  int16_t m_nPendingRow = 0;
  int16_t m_nPendingType = 0;  // 0x310, 0x311, or 0 when no insertion waits
  BYTE m_bySort = 0;
  BYTE m_bySortField = 0;
  std::vector<ST_WireKey> m_serverKeys;
  BYTE m_bUserBlock = 0;
  int m_tLastRequest = 0;
  int m_nReqFirst = -1;
  int m_nReqEnd = -1;
  BYTE m_byScrollDir = 0;  // 1 after one step up, 2 after one step down

 protected:
  LRESULT OnReportCommData(WPARAM wParam, LPARAM lParam);
  LRESULT OnBigOrderChanged(WPARAM wParam, LPARAM lParam);
  void OnCompositeFieldLink();
  void OnSelectContract(UINT id);
  void OnSelectListMenu(UINT id);
  void OnSortCommandRange(UINT id) { OnSortCommand(id); }
  void OnUpdateCancelSort(CCmdUI* pCmdUI);
  void OnBlockSave() { SaveBlock(); }
  void OnBlockSaveAs();
  void OnRestoreDefaultTitle();
  void OnAddToBlock(UINT id);
  void OnUpdateBlockSave(CCmdUI* pCmdUI);
  void OnUpdateBlockSaveAs(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()

 private:
  void InitMembers();
  BYTE ParamByte(int n) const { return static_cast<BYTE>(static_cast<uint32_t>(m_pageDesc.param) >> (8 * n)); }
  void SetParamByte(int n, BYTE value);
  bool BigOrderShown() const { return (ParamByte(3) & FIELD_FLAG_BIG_ORDER) != 0; }
  void Send(std::vector<uint8_t>& request, bool keepTag);
  int16_t NextTag();
  void ShowRowsFromTop(int count);
  // Refuses a header command while big-order or composite columns are shown, with the message.
  bool HeaderLocked();
  // The table's columns again from its set, the rows shown again.
  void ApplyTitleSet(int16_t index);
  BOOL OnReturn(int row);
  void ApplySortMark();
  // A new block id for name: written to [UserBlock], the block menu rebuilt, the page titled so.
  bool TakeBlockForName(const CString& name);
  void WriteBlock();
  // The selected row inside the list, NULL when none.
  const ST_BlkItem* SelectedRow() const;
  // The futures-table index of the selected row when it is a contract with relative months, or -1.
  int RelativeRowIndex() const;

  std::vector<ST_ContractKey> m_shown;  // scratch of ShowVisibleRows
  ST_ContractKey m_current{};
};

void RegisterReportPage();
