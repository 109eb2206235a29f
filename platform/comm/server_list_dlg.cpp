/*
 * Lets the user edit a server list in memory and saves it on OK. OnInitDialog reads the list twice
 * over, into a baseline and a working copy. The add, edit and remove handlers change only the
 * working copy and then call Refill, which rebuilds the list box and, through OnSelChange, the
 * edit fields. OnOK compares the working copy with the baseline and writes only when they differ,
 * so leaving the dialog any other way saves nothing.
 */
#include "platform/comm/server_list_dlg.h"

#include <cstdlib>

#include "platform/ui/controls.h"

// These entries route the list box and button notifications to the handlers; a handler without its
// entry here would not be called.
BEGIN_MESSAGE_MAP(CServerListDlg, CDialog)
  ON_LBN_SELCHANGE(IDC_COMM_SERVER_LIST, OnSelChange)
  ON_BN_CLICKED(IDC_COMM_SERVER_ADD, OnAdd)
  ON_BN_CLICKED(IDC_COMM_SERVER_EDIT, OnEdit)
  ON_BN_CLICKED(IDC_COMM_SERVER_REMOVE, OnRemove)
END_MESSAGE_MAP()

CServerListDlg::CServerListDlg(const std::string& profileFile, const std::string& section, CWnd* pParent)
    : CDialog(IDD_COMM_SERVERS, pParent), m_strProfile(profileFile), m_strSection(section) {}

BOOL CServerListDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_loaded = ReadServerList(m_strProfile, m_strSection, &m_nLoadedCurrent);
  m_servers = m_loaded;
  m_nCurrent = m_nLoadedCurrent;
  // A loaded index of -1 selects nothing, and the index itself stays as read until an add or a
  // remove changes it.
  Refill(m_nCurrent);
  return TRUE;
}

// Row i of the list box stands for m_servers[i], and the handlers use the selected row directly as
// an index. The list box must therefore keep the order of insertion.
void CServerListDlg::Refill(int select) {
  auto* list = static_cast<CListBox*>(GetDlgItem(IDC_COMM_SERVER_LIST));
  if (list == nullptr) return;
  list->ResetContent();
  for (size_t i = 0; i < m_servers.size(); ++i) {
    const ServerListEntry& s = m_servers[i];
    CString line;
    // Rows are numbered from 1 for the user, while the stored indexes start at 0.
    line.Format("%2d  %s  %s:%d", static_cast<int>(i + 1), s.name.c_str(), s.address.c_str(), s.port);
    list->AddString(line);
  }
  list->SetCurSel(select);
  // SetCurSel sends no LBN_SELCHANGE, so the edits are brought up to date by a direct call.
  OnSelChange();
}

void CServerListDlg::OnSelChange() {
  auto* list = static_cast<CListBox*>(GetDlgItem(IDC_COMM_SERVER_LIST));
  const int sel = list != nullptr ? list->GetCurSel() : -1;
  // With nothing selected the edits keep their text.
  if (sel < 0 || sel >= static_cast<int>(m_servers.size())) return;
  const ServerListEntry& s = m_servers[static_cast<size_t>(sel)];
  SetDlgItemText(IDC_COMM_SERVER_NAME, s.name.c_str());
  SetDlgItemText(IDC_COMM_SERVER_ADDRESS, s.address.c_str());
  SetDlgItemInt(IDC_COMM_SERVER_PORT, static_cast<UINT>(s.port), FALSE);
}

bool CServerListDlg::ReadEdits(ServerListEntry& out) {
  CString name, address, port;
  GetDlgItemText(IDC_COMM_SERVER_NAME, name);
  GetDlgItemText(IDC_COMM_SERVER_ADDRESS, address);
  GetDlgItemText(IDC_COMM_SERVER_PORT, port);
  name.Trim();
  address.Trim();
  port.Trim();
  char* end = nullptr;
  const long p = std::strtol(port, &end, 10);
  // The end pointer refuses trailing characters: "80x" parses as 80 but stops at the x. A number
  // too big for long comes back as LONG_MAX or LONG_MIN and fails the range test. An empty name is
  // accepted.
  if (address.IsEmpty() || address.Find(' ') >= 0 || port.IsEmpty() || *end != '\0' || p < 1 || p > 65534) {
    MessageBox("请输入主站地址和端口(1-65534)!", "通讯设置", MB_OK | MB_ICONWARNING);
    return false;
  }
  out.name = static_cast<const char*>(name);
  out.address = static_cast<const char*>(address);
  out.port = static_cast<int>(p);
  return true;
}

void CServerListDlg::OnAdd() {
  ServerListEntry e;
  // The size test comes first, so a full list returns without a message. Any entry past the limit
  // would be cut off by ReadServerList the next time.
  if (static_cast<int>(m_servers.size()) >= kMaxListedServers || !ReadEdits(e)) return;
  m_servers.push_back(e);
  // The first server added to a list without a current one makes entry 0 current.
  if (m_nCurrent < 0) m_nCurrent = 0;
  Refill(static_cast<int>(m_servers.size()) - 1);
}

void CServerListDlg::OnEdit() {
  auto* list = static_cast<CListBox*>(GetDlgItem(IDC_COMM_SERVER_LIST));
  const int sel = list != nullptr ? list->GetCurSel() : -1;
  ServerListEntry e;
  // The selection is checked before the edits are read, so no warning about the fields appears
  // when there is nothing to replace.
  if (sel < 0 || sel >= static_cast<int>(m_servers.size()) || !ReadEdits(e)) return;
  m_servers[static_cast<size_t>(sel)] = e;
  Refill(sel);
}

// The current server keeps its entry when another goes; when it goes itself, the first one is current.
void CServerListDlg::OnRemove() {
  auto* list = static_cast<CListBox*>(GetDlgItem(IDC_COMM_SERVER_LIST));
  const int sel = list != nullptr ? list->GetCurSel() : -1;
  if (sel < 0 || sel >= static_cast<int>(m_servers.size())) return;
  m_servers.erase(m_servers.begin() + sel);
  // Entries behind the removed one move down by one, so the index follows its server: with current
  // 2, removing row 0 leaves current 1. An empty list has no current server, stored as -1.
  if (m_servers.empty()) m_nCurrent = -1;
  else if (m_nCurrent == sel) m_nCurrent = 0;
  else if (m_nCurrent > sel) --m_nCurrent;
  // The row that moved into the gap is selected, or the one before it when the last row went.
  // Removing the only row gives -1, which clears the selection.
  Refill(sel < static_cast<int>(m_servers.size()) ? sel : sel - 1);
}

void CServerListDlg::OnOK() {
  // Entries are compared by value and in order, so an edit that was undone by hand does not cause
  // a write.
  if (m_servers != m_loaded || m_nCurrent != m_nLoadedCurrent) {
    WriteServerList(m_strProfile, m_strSection, m_servers, m_nCurrent);
    m_bChanged = true;
  }
  EndDialog(IDOK);
}
