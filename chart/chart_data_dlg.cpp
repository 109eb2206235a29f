/*
 * Shows a chart's bars or ticks in a list and exports bars to text. The constructor copies the
 * chart's scale, flags and key once, but the records stay with the chart: the list is given only a
 * row count and asks for each cell's text when it draws. One formatted row is kept between those
 * requests. The chart pointer may become null while the dialog runs, so the methods that read
 * records test it first.
 */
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
  ON_NOTIFY(LVN_GETDISPINFO, IDC_CHART_DATA_LIST, OnGetDispInfo)
END_MESSAGE_MAP()

CChartDataDlg::CChartDataDlg(CTechTu* chart, const char* folder, CWnd* parent)
    : CDialog(IDD_CHART_DATA, parent), m_pChart(chart), m_folder(folder != nullptr ? folder : "") {
  // Without a chart the format keeps its defaults and the key stays zero; the list then opens with
  // columns but no rows.
  if (chart == nullptr) return;
  m_format.mode = chart->m_byKind;
  m_format.period = chart->m_nPeriod;
  m_format.flags = chart->m_byChartFlags;
  // The chart's bar times already carry the exchange's offset.
  m_format.timeOffset = 0;
  // A divisor of 0 or less is raised to 1, the default of ChartDataFormat.
  m_format.divisor = std::max<int32_t>(chart->m_nPriceDivisor, 1);
  m_format.decimals = chart->m_nDecimals;
  m_key = chart->m_key;
  // The lookup gets a copy, so m_key stays as the chart had it whatever the call does with its
  // argument.
  ST_ContractKey k = m_key;
  // At most 8 bytes are copied into the zeroed 9-byte array, so the name stays terminated even
  // when the record's field is full.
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
  // The factor applies to the width the dialog was created with. The resize comes before FitList
  // so that the list takes the final client area.
  if (factor != 1) {
    CRect r;
    GetWindowRect(&r);
    MoveWindow(r.left, r.top, static_cast<int>(r.Width() * factor), r.Height(), FALSE);
  }
  FitList();
  // Only the number of rows is set here; OnGetDispInfo supplies the text later.
  if (m_pChart != nullptr && (m_format.mode == CHART_DATA_KLINES || m_format.mode == CHART_DATA_TICKS))
    list->SetItemCountEx(m_pChart->m_nBarCount);
  if (list->GetItemCount() > 0) list->EnsureVisible(list->GetItemCount() - 1, FALSE);
  return TRUE;
}

// Answers the list's request for one cell. Any early return after the buffer is cleared leaves the
// cell blank.
void CChartDataDlg::OnGetDispInfo(NMHDR* nm, LRESULT* result) {
  *result = 0;
  auto* info = reinterpret_cast<NMLVDISPINFO*>(nm);
  LVITEM& item = info->item;
  // A buffer of at least one byte is required, as the terminator is written even for an empty
  // cell.
  if (!(item.mask & LVIF_TEXT) || item.pszText == nullptr || item.cchTextMax <= 0) return;
  item.pszText[0] = 0;
  // The rows are read through the chart, which pushes may have moved since the list was drawn.
  const int row = item.iItem;
  if (m_pChart == nullptr || row < 0 || row >= m_pChart->m_nBarCount) return;
  // A row's cells are asked for one at a time, so the row is formatted once and its other columns
  // come from m_cells.
  if (row != m_nFormattedRow) {
    if (m_format.mode == CHART_DATA_KLINES && m_pChart->m_pBars != nullptr) FormatBarRow(m_pChart->m_pBars[row], m_format, &m_cells);
    else if (m_format.mode == CHART_DATA_TICKS && m_pChart->m_pTicks != nullptr) FormatTickRow(m_pChart->m_pTicks[row], m_format, &m_cells);
    else return;
    // Set only after a row was formatted: with a null array the method returns above, and m_cells
    // still belongs to the row number kept.
    m_nFormattedRow = row;
  }
  if (item.iSubItem < 0 || static_cast<size_t>(item.iSubItem) >= m_cells.size()) return;
  const CString& cell = m_cells[static_cast<size_t>(item.iSubItem)];
  // Text longer than the list's buffer is cut to leave room for the terminator: with cchTextMax
  // 10, at most 9 bytes are copied.
  const size_t n = std::min(static_cast<size_t>(cell.GetLength()), static_cast<size_t>(item.cchTextMax) - 1);
  std::memcpy(item.pszText, static_cast<const char*>(cell), n);
  item.pszText[n] = 0;
}

// count is the length of the whole array, not the number of new ticks, and becomes the row count
// as it is. Charts in another mode are ignored.
void CChartDataDlg::AppendTicks(const ST_TickRec*, int count, int firstNew) {
  CListCtrl* list = List();
  if (list == nullptr || m_format.mode != CHART_DATA_TICKS) return;
  // Rows are formatted when drawn: a new array only makes the rows kept so far stale.
  if (firstNew == 0) list->DeleteAllItems();
  // A new array may hold another tick under the same row number, so the kept row must not be
  // reused.
  m_nFormattedRow = -1;
  list->SetItemCountEx(std::max(count, 0));
  list->Invalidate(FALSE);
  if (list->GetItemCount() > 0) list->EnsureVisible(list->GetItemCount() - 1, FALSE);
}

// The pointer is cleared before the dialog is ended, so a draw or a save still in progress finds
// null instead of a dead chart.
void CChartDataDlg::ChartGone() {
  m_pChart = nullptr;
  if (GetSafeHwnd() != 0) EndDialog(IDCANCEL);
}

void CChartDataDlg::FitList() {
  CListCtrl* list = List();
  // A size message can arrive before the list control exists.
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
  // The caption comes from the first item of the menu resource; the literal above serves when the
  // resource does not load.
  if (bar.LoadMenu(IDR_CHART_DATA_MENU)) bar.GetMenuString(0, text, MF_BYPOSITION);
  menu.AppendMenu(MF_STRING, ID_CHART_DATA_SAVE, text);
  CPoint at;
  GetCursorPos(&at);
  menu.TrackPopupMenu(TPM_RIGHTBUTTON, at.x, at.y, this);
}

// Exports bars only; a tick list returns at once.
void CChartDataDlg::OnSave() {
  CListCtrl* list = List();
  if (m_format.mode != CHART_DATA_KLINES || list == nullptr || list->GetItemCount() < 1 || m_pChart == nullptr) return;
  std::string proposed = m_folder;
  if (!proposed.empty() && proposed.back() != '/' && proposed.back() != '\\') proposed += '/';
  proposed += ExportFileName(m_key, m_szName, sizeof m_szName - 1);
  CFileDialog save(FALSE, "txt", proposed.c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "数据导出 (*.txt)|*.txt||", this);
  save.m_ofn.lpstrInitialDir = m_folder.c_str();
  // DoModal runs a message loop in which this dialog can be closed or ChartGone called. The handle
  // is therefore held in a local, and both the window and the chart are tested again afterwards.
  HWND self = m_hWnd;
  if (save.DoModal() != IDOK || !IsWindow(self) || m_pChart == nullptr) return;
  // Read after the file dialog has closed, so the export holds the bars the chart has at that
  // moment.
  const std::string text = ExportBarLines(m_pChart->m_pBars, m_pChart->m_nBarCount, m_format);
  if (!WriteFileAtomic(static_cast<const char*>(save.GetPathName()), text.data(), text.size()))
    AfxMessageBox("数据导出失败", MB_OK | MB_ICONEXCLAMATION);
}
