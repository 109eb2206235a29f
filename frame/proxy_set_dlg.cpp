/*
 * Edits the proxy settings and offers a list to choose a line from. The proxy dialog starts from
 * the globals and keeps a second set of the values as loaded; OK compares the two, writes the
 * differences to the profile and then updates the globals. The list chooser passes its result
 * through g_nSelectListPos, which is also where the next opening starts.
 */
#include "frame/proxy_set_dlg.h"

#include "core/app_paths.h"
#include "frame/connection_settings.h"
#include "platform/afx/profile.h"
#include "platform/net/proxy_handshake.h"
#include "platform/ui/controls.h"
#include "res/login_ids.h"

int g_nSelectListPos = -1000;

namespace {

constexpr char kProxySection[] = "ProxySet";
constexpr int kSelectFirstLine = -1000;

void WriteInt(const char* key, int v) {
  CString s;
  s.Format("%d", v);
  WritePrivateProfileString(kProxySection, key, s, g_strProfile);
}

}  // namespace

// The loaded copies are initialised from the edited members, which works because those are
// declared first in the class.
CProxySetDlg::CProxySetDlg(CWnd* pParent)
    : CDialog(IDD_PROXY_SET, pParent),
      m_nType(g_nProxyType),
      m_strHost(g_strProxyHost),
      m_nPort(static_cast<UINT>(g_nProxyPort)),
      m_strUser(g_strProxyUser),
      m_strPassword(g_strProxyPwd),
      m_nTypeLoaded(m_nType),
      m_strHostLoaded(m_strHost),
      m_nPortLoaded(m_nPort),
      m_strUserLoaded(m_strUser),
      m_strPasswordLoaded(m_strPassword) {}

// The proxy type is not exchanged here; OnInitDialog sets its radio button and OnOK reads it.
void CProxySetDlg::DoDataExchange(CDataExchange* pDX) {
  DDX_Text(pDX, static_cast<int>(IDC_PROXY_HOST), m_strHost);
  DDX_Text(pDX, static_cast<int>(IDC_PROXY_PORT), m_nPort);
  DDX_Text(pDX, static_cast<int>(IDC_PROXY_USER), m_strUser);
  DDX_Text(pDX, static_cast<int>(IDC_PROXY_PASSWORD), m_strPassword);
}

BOOL CProxySetDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // The type is the offset from the first radio button, so the ids must be consecutive and in type
  // order. A type out of range checks no button, and OnOK then keeps it unless one is picked.
  if (m_nType >= 0 && m_nType <= static_cast<int>(IDC_PROXY_TYPE_LAST - IDC_PROXY_TYPE_FIRST))
    CheckRadioButton(static_cast<int>(IDC_PROXY_TYPE_FIRST), static_cast<int>(IDC_PROXY_TYPE_LAST),
                     static_cast<int>(IDC_PROXY_TYPE_FIRST) + m_nType);
  return TRUE;
}

void CProxySetDlg::OnOK() {
  // If the exchange fails, the dialog stays open with nothing stored.
  if (!UpdateData(TRUE)) return;
  for (UINT id = IDC_PROXY_TYPE_FIRST; id <= IDC_PROXY_TYPE_LAST; ++id)
    if (IsDlgButtonChecked(static_cast<int>(id))) m_nType = static_cast<int>(id - IDC_PROXY_TYPE_FIRST);
  if (m_nType != m_nTypeLoaded) WriteInt("Used", m_nType);
  if (m_strHost != m_strHostLoaded) WritePrivateProfileString(kProxySection, "Address", m_strHost, g_strProfile);
  if (m_nPort != m_nPortLoaded) WriteInt("port", static_cast<int>(m_nPort));
  if (m_strUser != m_strUserLoaded) WritePrivateProfileString(kProxySection, "ID", m_strUser, g_strProfile);
  // The sealed form goes to the profile, while the comparison and the global use the typed text.
  if (m_strPassword != m_strPasswordLoaded)
    WritePrivateProfileString(kProxySection, "PWD", SealProxyPassword(m_strPassword), g_strProfile);
  g_nProxyType = m_nType;
  g_strProxyHost = m_strHost;
  g_nProxyPort = static_cast<int32_t>(m_nPort);
  g_strProxyUser = m_strUser;
  g_strProxyPwd = m_strPassword;
  EndDialog(IDOK);
}

CSelectListDlg::CSelectListDlg(CWnd* pParent) : CDialog(IDD_SELECT_LIST, pParent) {}

BOOL CSelectListDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (!m_strCaption.IsEmpty()) SetWindowText(m_strCaption);
  auto* list = static_cast<CListBox*>(GetDlgItem(static_cast<int>(IDC_SELECT_LIST)));
  const int lines = m_pLines != nullptr ? static_cast<int>(m_pLines->GetSize()) : 0;
  for (int i = 0; i < lines; ++i) list->AddString((*m_pLines)[i]);
  // A remembered line may not fit this list: position 5 with 3 lines falls back to 0, and so does
  // a stored -1.
  if (g_nSelectListPos != kSelectFirstLine && (g_nSelectListPos < 0 || g_nSelectListPos >= lines)) g_nSelectListPos = 0;
  list->SetCurSel(g_nSelectListPos == kSelectFirstLine ? 0 : g_nSelectListPos);
  return TRUE;
}

void CSelectListDlg::OnOK() {
  const int chosen = static_cast<CListBox*>(GetDlgItem(static_cast<int>(IDC_SELECT_LIST)))->GetCurSel();
  // With no line selected, -1 is stored only if the position was still -1000; otherwise it becomes
  // 0, the same value as choosing the first line.
  if (chosen >= 0) g_nSelectListPos = chosen;
  else g_nSelectListPos = g_nSelectListPos == kSelectFirstLine ? -1 : 0;
  EndDialog(IDOK);
}
