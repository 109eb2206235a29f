#include "chart/chart_data_dlg.h"

#include <algorithm>
#include <cstring>

#include "chart/tech_tu.h"
#include "core/code_tables.h"
#include "platform/afx/atomic_file.h"
#include "platform/ui/answerer.h"
#include "platform/ui/controls.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/menu.h"
#include "platform/ui/window_macros.h"
#include "platform/ui/wm.h"
#include "res/chart_ids.h"

BEGIN_MESSAGE_MAP(CChartDataDlg, CDialog)
  ON_WM_SIZE()
  ON_COMMAND(ID_CHART_DATA_SAVE, OnSave)
  ON_NOTIFY(NM_RCLICK, IDC_CHART_DATA_LIST, OnListRightClick)
END_MESSAGE_MAP()

CChartDataDlg::CChartDataDlg(CTechTu* chart, const char* folder, CWnd* parent)
    : CDialog(IDD_CHART_DATA, parent), m_pChart(chart), m_folder(folder != nullptr ? folder : "") {
  if (chart == nullptr) return;
  m_format.mode = chart->m_byKind;
  m_format.period = chart->m_nPeriod;
  m_format.flags = chart->m_byChartFlags;
  // The chart's bar times already carry the exchange's offset.
  m_format.timeOffset = 0;
  m_format.divisor = std::max<int32_t>(chart->m_nPriceDivisor, 1);
  m_format.decimals = chart->m_nDecimals;
  m_key = chart->m_key;
  ST_ContractKey k = m_key;
  if (const ST_CodeRec* rec = FindCodeRec(&k, true)) std::memcpy(m_szName, rec->name, std::min(sizeof m_szName - 1, sizeof rec->name));
}

CListCtrl* CChartDataDlg::List() const { return static_cast<CListCtrl*>(GetDlgItem(IDC_CHART_DATA_LIST)); }

BOOL CChartDataDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  CListCtrl* list = List();
  if (list == nullptr) return TRUE;
  list->SetExtendedStyle(LVS_EX_FULLROWSELECT);
  double factor = 1;
  const std::vector<ChartDataColumn> columns = ChartDataColumns(m_format, &factor);
  for (size_t c = 0; c < columns.size(); ++c)
    list->InsertColumn(static_cast<int>(c), columns[c].title, c == 0 ? LVCFMT_LEFT : LVCFMT_RIGHT, columns[c].width);
  if (m_format.mode == CHART_DATA_KLINES) SetWindowText("查看图表数据");
  if (factor != 1) {
    CRect r;
    GetWindowRect(&r);
    MoveWindow(r.left, r.top, static_cast<int>(r.Width() * factor), r.Height(), FALSE);
  }
  FitList();
  if (m_format.mode == CHART_DATA_KLINES) {
    AddBarRows(0);
  } else if (m_format.mode == CHART_DATA_TICKS && m_pChart != nullptr) {
    AddTickRows(m_pChart->m_pTicks, 0, m_pChart->m_nBarCount);
  }
  if (list->GetItemCount() > 0) list->EnsureVisible(list->GetItemCount() - 1, FALSE);
  return TRUE;
}

void CChartDataDlg::AddBarRows(int from) {
  CListCtrl* list = List();
  if (list == nullptr || m_pChart == nullptr || m_pChart->m_pBars == nullptr) return;
  for (int i = from; i < m_pChart->m_nBarCount; ++i) {
    FormatBarRow(m_pChart->m_pBars[i], m_format, &m_cells);
    const int row = list->InsertItem(list->GetItemCount(), m_cells[0]);
    for (size_t c = 1; c < m_cells.size(); ++c) list->SetItemText(row, static_cast<int>(c), m_cells[c]);
  }
}

void CChartDataDlg::AddTickRows(const ST_TickRec* records, int from, int count) {
  CListCtrl* list = List();
  if (list == nullptr || records == nullptr) return;
  for (int i = std::max(from, 0); i < count; ++i) {
    FormatTickRow(records[i], m_format, &m_cells);
    const int row = list->InsertItem(list->GetItemCount(), m_cells[0]);
    for (size_t c = 1; c < m_cells.size(); ++c) list->SetItemText(row, static_cast<int>(c), m_cells[c]);
  }
}

void CChartDataDlg::AppendTicks(const ST_TickRec* records, int count, int firstNew) {
  CListCtrl* list = List();
  if (list == nullptr || m_format.mode != CHART_DATA_TICKS) return;
  if (list->GetItemCount() > 0 && firstNew == 0) list->DeleteAllItems();
  AddTickRows(records, firstNew, count);
  if (list->GetItemCount() > 0) list->EnsureVisible(list->GetItemCount() - 1, FALSE);
}

void CChartDataDlg::ChartGone() {
  m_pChart = nullptr;
  if (GetSafeHwnd() != 0) EndDialog(IDCANCEL);
}

void CChartDataDlg::FitList() {
  CListCtrl* list = List();
  if (list == nullptr) return;
  CRect client;
  GetClientRect(&client);
  list->MoveWindow(&client, TRUE);
}

void CChartDataDlg::OnSize(UINT, int, int) { FitList(); }

void CChartDataDlg::OnListRightClick(NMHDR*, LRESULT* result) {
  *result = 0;
  CMenu menu;
  if (!menu.CreatePopupMenu()) return;
  CMenu bar;
  CString text = "保存";
  if (bar.LoadMenu(IDR_CHART_DATA_MENU)) bar.GetMenuString(0, text, MF_BYPOSITION);
  menu.AppendMenu(MF_STRING, ID_CHART_DATA_SAVE, text);
  CPoint at;
  GetCursorPos(&at);
  menu.TrackPopupMenu(TPM_RIGHTBUTTON, at.x, at.y, this);
}

void CChartDataDlg::OnSave() {
  CListCtrl* list = List();
  if (m_format.mode != CHART_DATA_KLINES || list == nullptr || list->GetItemCount() < 1 || m_pChart == nullptr) return;
  std::string proposed = m_folder;
  if (!proposed.empty() && proposed.back() != '/' && proposed.back() != '\\') proposed += '/';
  proposed += ExportFileName(m_key, m_szName, sizeof m_szName - 1);
  CFileDialog save(FALSE, "txt", proposed.c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "数据导出 (*.txt)|*.txt||", this);
  save.m_ofn.lpstrInitialDir = m_folder.c_str();
  HWND self = m_hWnd;
  if (save.DoModal() != IDOK || !IsWindow(self) || m_pChart == nullptr) return;
  const std::string text = ExportBarLines(m_pChart->m_pBars, m_pChart->m_nBarCount, m_format);
  if (!WriteFileAtomic(static_cast<const char*>(save.GetPathName()), text.data(), text.size()))
    AfxMessageBox("数据导出失败", MB_OK | MB_ICONEXCLAMATION);
}
