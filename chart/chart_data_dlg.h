// CChartDataDlg: the list of a chart's bars or ticks (查看图表数据) and the export of its newest
// bars to a text file.
#pragma once

#include <string>
#include <vector>

#include "chart/chart_data_rows.h"
#include "platform/ui/dialog.h"

class CListCtrl;
class CTechTu;
struct NMHDR;

class CChartDataDlg : public CDialog {
 public:
  // The records are read through the chart while the dialog runs, as pushes may move them; the
  // export proposes its file in folder.
  CChartDataDlg(CTechTu* chart, const char* folder, CWnd* parent);

  BOOL OnInitDialog() override;
  // The tick chart's new ticks from firstNew on; firstNew 0 lists them all again. The list reads
  // its rows through the chart: records is the chart's own array.
  void AppendTicks(const ST_TickRec* records, int count, int firstNew);
  // The chart is going away: the dialog closes and reads nothing more.
  void ChartGone();
  // Command 35359 (保存): the newest bars into a file the user names.
  void OnSave();
  CTechTu* Chart() const { return m_pChart; }
  CListCtrl* List() const;

  ChartDataFormat m_format;
  ST_ContractKey m_key{};
  char m_szName[9] = {};  // the contract's name as the code table holds it

 protected:
  void OnSize(UINT nType, int cx, int cy);
  void OnListRightClick(NMHDR* nm, LRESULT* result);
  // A row's cell as the list draws it.
  void OnGetDispInfo(NMHDR* nm, LRESULT* result);
  DECLARE_MESSAGE_MAP()

 private:
  void FitList();

  CTechTu* m_pChart;
  std::string m_folder;
  std::vector<CString> m_cells;  // of the row last formatted
  int m_nFormattedRow = -1;
};
