/*
 * Shows a stock's company information from its local files and then asks the quote server for
 * anything newer, so the window has content before a reply arrives. No state is kept between
 * request and reply: the reply path takes the stock from the packet, reads its files again,
 * applies the packet, writes the files and refreshes the window if it still shows that stock. The
 * window and the sending function come from the host, which has to be installed first.
 */
#include "chart/f10_reply.h"

#include <cstring>

#include "chart/f10_files.h"
#include "core/input_log.h"
#include "core/quote_session.h"
#include "market/info_dlg.h"
#include "platform/afx/bytes.h"

namespace {

ST_F10Host g_host;

constexpr size_t kRequestSize = 26;

void Show(const ST_WireKey& key, F10Files files, CWnd* owner) {
  CInfoDlg* dlg = g_host.infoDlg != nullptr ? g_host.infoDlg() : nullptr;
  if (dlg != nullptr) dlg->ShowCompanyInfo(key, std::move(files.items), std::move(files.text), owner);
}

}  // namespace

void LoadF10AndRequest(const ST_ContractKey& key, CWnd* view) {
  if (key.market >= 0x30) return;
  const ST_WireKey wire = MakeWireKey(key);
  const std::string stem = F10PathStem(wire);
  if (stem.empty()) return;
  F10Files files = ReadF10Files(stem);
  int32_t date = 0, time = 0;
  // The request carries the newest local date and time, so they are taken before Show moves the
  // files away. With no local items both are 0.
  LatestInfoItem(files.items.data(), files.items.size(), &date, &time);
  Show(wire, std::move(files), view);
  uint8_t request[kRequestSize] = {};
  StoreLE<uint16_t>(request, PKT_F10_REQUEST);
  StoreLE<int16_t>(request + 8, F10_REQUEST_TAG);
  StoreLE<int16_t>(request + 10, 1);
  std::memcpy(request + 12, &wire, sizeof wire);
  StoreLE<int32_t>(request + 19, date);
  // Dropping the last two digits, 143025 to 1430, lets the time fit the 16-bit field.
  StoreLE<int16_t>(request + 23, static_cast<int16_t>(time / 100));
  CInfoDlg* dlg = g_host.infoDlg != nullptr ? g_host.infoDlg() : nullptr;
  if (g_host.sendWndRequest != nullptr) g_host.sendWndRequest(request, sizeof request, dlg);
}

void SaveF10Reply(const uint8_t* packet, size_t length) {
  if (packet == nullptr || length < sizeof(ST_ReqHead)) {
    LogBadInput("company-information reply", "shorter than its head", length);
    return;
  }
  if (ReplyTag(packet) != F10_REQUEST_TAG) {
    LogBadInput("company-information reply", "not an answer to a company request", length);
    return;
  }
  if (length < F10_REPLY_ITEMS) {
    LogBadInput("company-information reply", "shorter than its items", length);
    return;
  }
  ST_WireKey key;
  std::memcpy(&key, packet + F10_REPLY_KEY, sizeof key);
  const std::string stem = F10PathStem(key);
  if (stem.empty()) {
    LogBadInput("company-information reply", "not for a stock", length);
    return;
  }
  // A reply may replace single items, so it is applied on top of what the files hold now.
  F10Files files = ReadF10Files(stem);
  switch (ApplyF10Reply(packet, length, &key, &files)) {
    case F10ReplyResult::kRefused:
      LogBadInput("company-information reply", "counts, offsets or lengths outside the reply or the files", length);
      return;
    case F10ReplyResult::kBadIndex:
      if (CInfoDlg* dlg = g_host.infoDlg != nullptr ? g_host.infoDlg() : nullptr) dlg->MessageBox("Error in F10 CommIdxData!");
      return;
    case F10ReplyResult::kSaved:
      break;
  }
  // A failed write is logged but does not stop the refresh below: the window still gets the new
  // texts.
  if (!WriteF10Files(stem, files)) LogBadInput("company-information reply", "the files could not be written", length);
  CInfoDlg* dlg = g_host.infoDlg != nullptr ? g_host.infoDlg() : nullptr;
  if (dlg == nullptr || !dlg->ShowsCompanyInfoOf(key)) return;
  // The page that asked may have been replaced since: the window then answers to its own parent.
  CWnd* owner = dlg->LiveOwner();
  Show(key, std::move(files), owner != nullptr ? owner : dlg->GetParent());
}

CInfoDlg* F10InfoDlg() { return g_host.infoDlg != nullptr ? g_host.infoDlg() : nullptr; }

void InstallF10ReplyHandler(const ST_F10Host& host) {
  g_host = host;
  SetF10ReplyHandler(SaveF10Reply);
}
