// CDlgOptSelfHedge: 期权自对冲申请, the quantity, hedge kind and type of an option self-hedge request.
#pragma once

#include <cstdint>

#include "platform/ui/dialog.h"

class CDlgOptSelfHedge : public CDialog {
 public:
  CDlgOptSelfHedge(const char* account, const char* contract, CWnd* pParent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;

  int32_t m_nQuantity = 0;
  CString m_strAccount;
  CString m_strContract;
  uint8_t m_nHedge = 0;  // 0-3 in the order of the radios
  uint8_t m_nType = 0;   // 0-2

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
};
