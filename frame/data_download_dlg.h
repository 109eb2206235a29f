// CDataDownloadDlg: the data-download settings dialog (1087): the searchable stock list, the
// K-line and company-information pages behind their tabs, and the PKT_DOWNLOAD request OK builds.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "chart/selfdraw_button.h"
#include "frame/download_page.h"
#include "platform/ui/dialog.h"
#include "platform/ui/gdi.h"

constexpr int DOWNLOAD_TAB_COUNT = 5;
constexpr int DOWNLOAD_PAGE_NONE = 0;
constexpr int DOWNLOAD_PAGE_KLINE = 2;
constexpr int DOWNLOAD_PAGE_F10 = 4;

class CDataDownloadDlg : public CDialog {
 public:
  explicit CDataDownloadDlg(CWnd* pParent = nullptr);
  ~CDataDownloadDlg() override;

  // After IDOK: the request to send, empty when nothing was chosen.
  const std::vector<uint8_t>& Request() const { return m_request; }

  int m_nSelectedTab;
  int m_nVisiblePage = DOWNLOAD_PAGE_NONE;
  bool m_bByCode = false;
  std::unique_ptr<CSelfdrawButton> m_tabs[DOWNLOAD_TAB_COUNT];
  std::unique_ptr<CDownloadPage> m_pages[2];

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnTab(UINT id);
  void OnMode(UINT id);
  void OnSearchChange();
  void OnStockDblClk();
  DECLARE_MESSAGE_MAP()

 private:
  void FillStocks();
  void ShowPage();
  CDownloadPage* TargetPage() const;

  CFont m_font;
  std::vector<uint8_t> m_request;
};
