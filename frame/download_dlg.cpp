/*
 * Shows the progress of a data transfer or import in a modeless window that deletes itself. Open
 * publishes the window through two caller pointers and starts a silence timer, which each progress
 * record restarts. Finished items add up in m_nDone for the overall bar, while the other bar
 * follows the current item. The first cancel, or the timer running out, posts the disconnect
 * command; a further cancel closes the window.
 */
#include "frame/download_dlg.h"

#include <algorithm>
#include <cstring>

#include "core/messages.h"
#include "platform/ui/controls.h"
#include "res/download_ids.h"

namespace {

constexpr UINT_PTR kSilenceTimer = 1;
constexpr int kBarSteps = 1000;

// A comma goes in wherever the digits left are a multiple of three: 1234567 gets one before the 2
// and one before the 5. The sign is added last, so it never counts as a digit.
CString Thousands(int64_t v) {
  CString digits;
  digits.Format("%lld", static_cast<long long>(v < 0 ? -v : v));
  CString out;
  const int n = digits.GetLength();
  for (int i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return v < 0 ? "-" + out : out;
}

}  // namespace

// Exact kinds are matched first, then whole families by their third hex digit: 0x210 falls under
// 0x200, while 0x307 matches nothing and gives an empty name.
const char* DownloadKindName(uint16_t kind) {
  switch (kind) {
    case 0x110:
    case 0x120:
      return "日线数据...";
    case 0x130:
      return "5分钟数据...";
    case 0x140:
      return "15分钟数据...";
    case 0x150:
      return "30分钟数据...";
    case 0x160:
      return "60分钟数据...";
    case 0x170:
      return "120分钟数据...";
    case 0x180:
      return "周线数据...";
    case 0x190:
      return "月线数据...";
    case 0x301:
      return "上海证交所信息...";
    case 0x302:
      return "深圳证交所信息...";
    case 0x303:
      return "券商信息2...";
    case 0x304:
      return "券商信息...";
    case 0x305:
      return "个股资料...";
    case 0x306:
      return "其他资料...";
    default:
      break;
  }
  if ((kind & 0xF00) == 0x200) return "历史分时数据...";
  if ((kind & 0xF00) == 0x800) return "新程序...";
  return "";
}

BEGIN_MESSAGE_MAP(CDownloadDlg, CDialog)
  ON_MESSAGE(UM_DOWNLOAD_PROGRESS, OnDownloadProgress)
  ON_WM_TIMER()
END_MESSAGE_MAP()

CDownloadDlg::CDownloadDlg(CDownloadDlg** slot, CWnd** blocker, CWnd* pParent, UINT disconnectCommand)
    : CDialog(IDD_DOWNLOAD_WINDOW, pParent), m_ppSlot(slot), m_ppBlocker(blocker), m_nDisconnect(disconnectCommand) {}

// On FALSE neither pointer is set and no timer runs, and the object is still the caller's to
// delete.
BOOL CDownloadDlg::Open() {
  if (!Create(IDD_DOWNLOAD_WINDOW, m_pParentWnd)) return FALSE;
  for (UINT id : {IDC_DW_BAR_CONTENT, IDC_DW_BAR_ALL})
    static_cast<CProgressCtrl*>(GetDlgItem(static_cast<int>(id)))->SetRange32(0, kBarSteps);
  SetDlgItemText(IDC_DW_KIND, "等候接收盘后数据");
  ShowWindow(SW_SHOW);
  SetTimer(kSilenceTimer, DOWNLOAD_SILENCE_MS, nullptr);
  if (m_ppSlot != nullptr) *m_ppSlot = this;
  if (m_ppBlocker != nullptr) *m_ppBlocker = this;
  return TRUE;
}

void CDownloadDlg::SetKind(int kind, int32_t total) {
  m_nKind = kind;
  const bool receive = kind == DOWNLOAD_KIND_RECEIVE;
  SetWindowText(receive ? "盘后数据下载" : "盘后数据转档");
  SetDlgItemText(IDC_DW_STATE_LABEL, receive ? "正在传输" : "正在处理");
  SetDlgItemText(IDC_DW_CONTENT_LABEL, receive ? "传输内容" : "处理内容");
  SetDlgItemText(IDC_DW_BAR_LABEL, receive ? "传输指示" : "处理指示");
  SetDlgItemText(IDC_DW_TOTAL_LABEL, receive ? "传输总长度" : "处理总长度");
  SetDlgItemText(IDC_DW_DONE_LABEL, receive ? "现在已传输" : "现在已处理");
  // A new phase starts from zero, but a total of 0 or less keeps the previous m_nTotal, and the
  // overall bar is then measured against that.
  m_progress = {};
  m_nDone = 0;
  if (total > 0) {
    m_nTotal = total;
    SetDlgItemText(IDC_DW_TOTAL, Thousands(total));
  }
  ShowBars();
}

LRESULT CDownloadDlg::OnDownloadProgress(WPARAM wParam, LPARAM lParam) {
  const auto* record = reinterpret_cast<const ST_DownloadProgress*>(lParam);
  if (record == nullptr) return 0;
  // Restarts the full two minutes of allowed silence.
  KillTimer(kSilenceTimer);
  SetTimer(kSilenceTimer, DOWNLOAD_SILENCE_MS, nullptr);
  // Compared before m_progress is overwritten, so that the text control is set only when the text
  // is new.
  const bool detailChanged = std::strncmp(record->detail, m_progress.detail, sizeof m_progress.detail) != 0;
  m_progress = *record;
  // The 32-byte field may arrive full; forcing the last byte to zero leaves at most 31 characters
  // to show.
  m_progress.detail[sizeof m_progress.detail - 1] = '\0';
  const auto kind = static_cast<uint16_t>(wParam);
  // Kind 0 leaves the name shown as it is.
  if (kind != 0 && kind != m_nShownKind) {
    m_nShownKind = kind;
    SetDlgItemText(IDC_DW_KIND, DownloadKindName(kind));
  }
  if (detailChanged) SetDlgItemText(IDC_DW_DETAIL, m_progress.detail);
  // Only a finished item counts towards the overall total: 200 of 500 moves the content bar alone,
  // 500 of 500 also adds 500 to m_nDone.
  if (record->total > 0 && record->received == record->total) {
    m_nDone += record->total;
    SetDlgItemText(IDC_DW_DONE, Thousands(m_nDone));
  }
  ShowBars();
  return 0;
}

void CDownloadDlg::ShowBars() {
  // Clamping keeps a count beyond its total at a full bar, and a total of 0 shows an empty one.
  // For example, 3000 of 4000 gives 0.75, position 750.
  const double part = m_progress.total > 0 ? std::clamp(static_cast<double>(m_progress.received) / m_progress.total, 0.0, 1.0) : 0;
  const double all = m_nTotal > 0 ? std::clamp(static_cast<double>(m_nDone) / m_nTotal, 0.0, 1.0) : 0;
  static_cast<CProgressCtrl*>(GetDlgItem(IDC_DW_BAR_CONTENT))->SetPos(static_cast<int>(part * kBarSteps));
  static_cast<CProgressCtrl*>(GetDlgItem(IDC_DW_BAR_ALL))->SetPos(static_cast<int>(all * kBarSteps));
}

void CDownloadDlg::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != kSilenceTimer) return;
  KillTimer(kSilenceTimer);
  // After a cancel, OnCancel would destroy the window, so silence then does nothing.
  if (!m_bCancelled) OnCancel();
}

void CDownloadDlg::OnCancel() {
  if (m_bCancelled) {
    DestroyWindow();
    return;
  }
  m_bCancelled = true;
  SetDlgItemText(IDCANCEL, "关闭");
  // Posted, not sent, so this handler returns before the parent acts on the command.
  if (m_pParentWnd != nullptr) m_pParentWnd->PostMessage(WM_COMMAND, m_nDisconnect);
}

void CDownloadDlg::PostNcDestroy() {
  // Each pointer is cleared only if it still names this window. The delete comes last, since no
  // member may be used after it.
  if (m_ppSlot != nullptr && *m_ppSlot == this) *m_ppSlot = nullptr;
  if (m_ppBlocker != nullptr && *m_ppBlocker == this) *m_ppBlocker = nullptr;
  delete this;
}
