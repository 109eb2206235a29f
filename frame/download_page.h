// CDownloadPage: one page of the data-download dialog: categories, chosen securities, a date
// range, and the content block they make.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "frame/date_entry.h"
#include "platform/ui/dialog.h"

struct ST_CodeRec;

class CDownloadPage : public CDialog {
 public:
  // A modeless child of pParent; kind 0x130 (bars, day bars derived) or 0x305 (company information).
  CDownloadPage(uint16_t kind, CWnd* pParent);
  ~CDownloadPage() override;

  // Checks the dates and builds the block of the selected categories and, when 自选股 is checked,
  // the chosen securities; 1 also when nothing is chosen, 0 after telling the user of bad dates.
  int BuildBlock();
  // Adds "code<TAB>name" of the record unless an entry begins with its code: then tells the user.
  void AddChosen(const ST_CodeRec& rec);
  // The chosen list from and to a section of viDadevi.cfg: key the name, value the code.
  void LoadChosen(const char* section, const char* file);
  void SaveChosen(const char* section, const char* file) const;
  // Both date entries show the date; the date texts follow.
  void SetDates(std::time_t t);
  // Page 2 has no dates to enter.
  void HideDates();

  uint16_t m_nKind;
  CString m_strStart;
  CString m_strEnd;
  std::vector<uint8_t> m_block;
  int m_nBlockCount = 0;
  std::unique_ptr<CDateEntry> m_pStart;
  std::unique_ptr<CDateEntry> m_pEnd;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnChosenDblClk();
  DECLARE_MESSAGE_MAP()
};

// The record of a chosen code: of the market when one is given (0-255), else of the first
// category whose market byte has bit 0 set, where the saved lists' securities live.
const ST_CodeRec* FindDownloadStock(const char* code, int market);
