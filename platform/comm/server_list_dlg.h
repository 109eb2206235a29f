// The communication library's own settings dialog: the server list of a profile section.
#pragma once

#include <string>
#include <vector>

#include "platform/comm/server_list.h"
#include "platform/ui/dialog.h"

constexpr UINT IDD_COMM_SERVERS = 9400;
constexpr UINT IDC_COMM_SERVER_LIST = 9401;
constexpr UINT IDC_COMM_SERVER_NAME = 9402;
constexpr UINT IDC_COMM_SERVER_ADDRESS = 9403;
constexpr UINT IDC_COMM_SERVER_PORT = 9404;
constexpr UINT IDC_COMM_SERVER_ADD = 9405;
constexpr UINT IDC_COMM_SERVER_EDIT = 9406;
constexpr UINT IDC_COMM_SERVER_REMOVE = 9407;

// Adds, changes and removes entries of the section's list (可选站数, Name%d, Address%d, Port%d,
// 当前站); OK writes the list back when it differs from what was read.
class CServerListDlg : public CDialog {
 public:
  CServerListDlg(const std::string& profileFile, const std::string& section, CWnd* pParent);
  BOOL OnInitDialog() override;

  // Set by OK when the profile was written.
  bool m_bChanged = false;

 protected:
  void OnOK() override;
  void OnSelChange();
  void OnAdd();
  void OnEdit();
  void OnRemove();

 private:
  // The edits as an entry; false (with a message) when the address is empty or the port is not
  // 1..65534 (the speed test uses the port above).
  bool ReadEdits(ServerListEntry& out);
  void Refill(int select);

  std::string m_strProfile;
  std::string m_strSection;
  std::vector<ServerListEntry> m_loaded;
  std::vector<ServerListEntry> m_servers;
  int m_nLoadedCurrent = -1;
  int m_nCurrent = -1;

  DECLARE_MESSAGE_MAP()
};
