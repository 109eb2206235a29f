// The after-market download: 盘后数据下载 asks for the data, the replies become package files in
// phtemp/ under the download window, and the end imports them into the history files.
#include <cstring>
#include <filesystem>

#include "chart/data_packages.h"
#include "core/common_utils.h"
#include "core/input_log.h"
#include "core/messages.h"
#include "frame/data_download_dlg.h"
#include "frame/download_dlg.h"
#include "frame/frame_session.h"
#include "frame/main_frame.h"
#include "platform/afx/bytes.h"
#include "platform/afx/path.h"
#include "platform/afx/profile.h"
#include "platform/comm/comm.h"
#include "platform/ui/message_pump.h"
#include "res/download_ids.h"
#include "res/resource.h"

namespace {

// The high bit marks a reply and the rest is the code: 0x8A00 is a reply with code 0xA00, the end.
// Codes below kStart are data packages.
constexpr uint16_t kReplyFlag = 0x8000;
constexpr uint16_t kStart = 0x900;
constexpr uint16_t kTotal = 0xB00;
constexpr uint16_t kEnd = 0xA00;
// What one download may leave in phtemp/.
constexpr int kMaxPackageFiles = 20000;
constexpr int64_t kMaxPackageBytes = int64_t{1} << 30;

}  // namespace

void CMainFrame::OnDataDownloadCommand() {
  CDataDownloadDlg dlg(this);
  if (dlg.DoModal() != IDOK) return;
  m_session.StartDataDownload(dlg.Request());
}

void CMainFrame::OnUpdateDataDownload(CCmdUI* pCmdUI) {
  // A new download would empty the folder that a running one fills or an import reads.
  pCmdUI->Enable(m_session.m_pDownloadDlg == nullptr && !m_session.m_bImporting);
}

LRESULT CMainFrame::OnDownloadDoneMessage(WPARAM, LPARAM) {
  m_session.OnDownloadDone();
  return 0;
}

// Empties phtemp/, resets the counters, then sends the request at once or keeps it for the
// connection about to be made.
void CFrameSession::StartDataDownload(const std::vector<uint8_t>& request) {
  namespace fs = std::filesystem;
  const std::string folder = ResolvePath(static_cast<const char*>(g_strAppDir + "phtemp"));
  std::error_code ec;
  fs::create_directories(folder, ec);
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) fs::remove_all(it->path(), ec);
  m_strDownloadDir = (folder + "/").c_str();
  m_nPackageFiles = 0;
  m_nPackageBytes = 0;
  // Drops a request left over from an earlier call, so that it cannot go out along with this one.
  SetPendingRequest(nullptr, 0);
  if (request.empty()) return;
  if (m_bConnected && m_nHandle != 0) {
    SendRawRequest(request.data(), static_cast<int32_t>(request.size()));
    return;
  }
  // Stored before OnConnect, so that it is already there when the connection comes up.
  SetPendingRequest(request.data(), static_cast<int32_t>(request.size()));
  OnConnect();
}

void CFrameSession::OnDownloadPacket(const ST_CommEvent* e) {
  // The code word lies at offset 2, so fewer than 4 bytes cannot hold it.
  if (e == nullptr || e->pData == nullptr || e->nReceived < 4) return;
  const uint16_t word = LoadLE<uint16_t>(e->pData + 2);
  if (!(word & kReplyFlag)) return;
  const uint16_t code = word & 0x7FFF;
  if (e->nState == COMM_STATE_COMPLETE) {
    if (code == kEnd) {
      if (GetPrivateProfileInt("System", "AutoCut", 0, g_strAppDir + "viDadevi.ini") != 0) OnDisconnect();
      // Posted, because the import takes long and pumps messages, which must not happen inside the
      // packet handler.
      m_pFrame->PostMessage(UM_DOWNLOAD_DONE);
      return;
    }
    if (code == kStart) {
      if (m_pDownloadDlg != nullptr) m_pDownloadDlg->DestroyWindow();
      // The dialog gets the address of m_pDownloadDlg; the null tests elsewhere rely on that
      // pointer following the window. It is deleted here only when Open fails.
      auto* dlg = new CDownloadDlg(&m_pDownloadDlg, &m_pSendBlocker, m_pFrame, ID_QUOTE_DISCONNECT_MENU);
      if (!dlg->Open()) delete dlg;
      return;
    }
    if (code == kTotal) {
      // The total is the 4 bytes at offset 8, hence the 12 bytes needed.
      if (m_pDownloadDlg != nullptr && e->nReceived >= 12) m_pDownloadDlg->SetKind(DOWNLOAD_KIND_RECEIVE, LoadLE<int32_t>(e->pData + 8));
      return;
    }
    // Packages are kept only for a download the user asked for, within what one may leave.
    if (code < kStart && e->nReceived == e->nTotal && !m_strDownloadDir.IsEmpty()) {
      // Tested before writing: with 100 bytes left under the limit, a package of 200 is not
      // written at all.
      if (m_nPackageFiles >= kMaxPackageFiles || m_nPackageBytes + e->nReceived > kMaxPackageBytes) {
        // Logged once: past the limit the byte count stays beyond it.
        if (m_nPackageBytes <= kMaxPackageBytes)
          LogBadInput("download package", "over the download's limit", static_cast<size_t>(e->nReceived));
        // Also set when the file count ran out, so that no smaller package is taken later.
        m_nPackageBytes = kMaxPackageBytes + 1;
      } else {
        CString path;
        // Numbered from 1. The count moves on only after a successful write, so a failed one
        // leaves its number to the next package.
        path.Format("%sph%d.tmp", static_cast<const char*>(m_strDownloadDir), m_nPackageFiles + 1);
        if (WriteWholeFile(e->pData, static_cast<size_t>(e->nReceived), path)) {
          ++m_nPackageFiles;
          m_nPackageBytes += e->nReceived;
        }
      }
    }
  }
  // Reached for incomplete packets too, so the window can follow a package as it grows. The record
  // lives on the stack, so it has to be sent, not posted.
  if (code < kStart && m_pDownloadDlg != nullptr) {
    ST_DownloadProgress record{};
    record.total = e->nTotal;
    record.received = e->nReceived;
    m_pDownloadDlg->SendMessage(UM_DOWNLOAD_PROGRESS, code, reinterpret_cast<LPARAM>(&record));
  }
}

void CFrameSession::OnDownloadDone() {
  // The import pumps messages, so a second done message can arrive while it runs; m_bImporting
  // turns that one away.
  if (m_pDownloadDlg == nullptr || m_bImporting) return;
  m_bImporting = true;
  m_pDownloadDlg->SetKind(DOWNLOAD_KIND_CONVERT);
  ST_ImportHooks hooks;
  hooks.progress = [this](const char* text, uint16_t kind, int32_t done) {
    // The window may have been closed since the last block.
    if (m_pDownloadDlg == nullptr) return;
    ST_DownloadProgress record{};
    std::strncpy(record.detail, text, sizeof record.detail - 1);
    record.total = done;
    record.received = done;
    m_pDownloadDlg->SendMessage(UM_DOWNLOAD_PROGRESS, kind & 0x7FFF, reinterpret_cast<LPARAM>(&record));
  };
  // Between blocks the other windows run; closing the download window ends the import.
  hooks.pump = [this] {
    PumpMessages();
    return m_pDownloadDlg != nullptr;
  };
  ImportDataPackages(m_strDownloadDir, hooks);
  m_pFrame->ReopenInfoFiles();
  m_bImporting = false;
  // Null if the user closed the window, which also made the pump hook stop the import.
  if (m_pDownloadDlg != nullptr) m_pDownloadDlg->DestroyWindow();
  if (m_bCloseAfterImport) {
    // Cleared before posting, so the close is asked for once. By now m_bImporting is false as
    // well.
    m_bCloseAfterImport = false;
    m_pFrame->PostMessage(WM_CLOSE);
  }
}
