// CDownloadDlg: the after-market download window (191): what is being received or imported, two
// bars and the byte counts; while it exists the page views send nothing.
#pragma once

#include <cstdint>

#include "platform/ui/dialog.h"

constexpr int DOWNLOAD_KIND_RECEIVE = 1;
constexpr int DOWNLOAD_KIND_CONVERT = 2;
// Without a packet for this long the window acts as on a first Cancel.
constexpr int DOWNLOAD_SILENCE_MS = 120000;

#pragma pack(push, 1)
// What UM_DOWNLOAD_PROGRESS carries (lParam).
struct ST_DownloadProgress {
  uint8_t unused[64];
  char detail[32];
  int32_t total;
  int32_t received;
};
#pragma pack(pop)
static_assert(sizeof(ST_DownloadProgress) == 104);

// The content kind's name for the window; empty for a kind without one.
const char* DownloadKindName(uint16_t kind);

// Modeless; deletes itself when its window goes and clears the owner's slot then.
class CDownloadDlg : public CDialog {
 public:
  // The first Cancel disconnects: disconnect is posted to pParent as this command. *blocker holds
  // the window while it exists.
  CDownloadDlg(CDownloadDlg** slot, CWnd** blocker, CWnd* pParent, UINT disconnectCommand);
  BOOL Open();
  // Receiving or importing; a total above 0 is kept and shown.
  void SetKind(int kind, int32_t total = 0);
  LRESULT OnDownloadProgress(WPARAM wParam, LPARAM lParam);

  int m_nKind = 0;
  int32_t m_nTotal = 0;
  int64_t m_nDone = 0;
  bool m_bCancelled = false;
  ST_DownloadProgress m_progress{};
  uint16_t m_nShownKind = 0;

 protected:
  void OnCancel() override;
  void PostNcDestroy() override;
  void OnTimer(UINT_PTR nIDEvent);
  DECLARE_MESSAGE_MAP()

 private:
  void ShowBars();
  CDownloadDlg** m_ppSlot;
  CWnd** m_ppBlocker;
  UINT m_nDisconnect;
};
