/*
 * Runs the trading login dialog from its first fill to OK. Choosing a broker refills the server
 * list and the account box for it. OK checks the group number, copies the controls into the public
 * members, writes changed choices to the trade ini file and settles the account id, so the members
 * hold the result once the dialog ends with IDOK. The broker index lives in the global
 * g_bCurBroker, which the filling, the logged-in test and OK all read, so it has to stay in step
 * with the broker box.
 */
#include "trade/ui/trade_login_dlg.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/app_paths.h"
#include "core/common_utils.h"
#include "core/frame_settings.h"
#include "core/messages.h"
#include "platform/afx/profile.h"
#include "platform/ui/controls.h"
#include "res/trade_ids.h"
#include "trade/ui/soft_keypad.h"
#include "trade/ui/trade_bar.h"
#include "platform/afx/wipe.h"

namespace {

constexpr const char* kSecSystem = "System";
constexpr const char* kRiskTitle = "“朔禾vez”风险揭示书";
constexpr const char* kRiskFile = "ZkDeclare.txt";
constexpr int kRiskMaxBytes = 4000;

// Stops at the end of the field when it holds no NUL: an 8-byte field filled with 8 characters
// gives all 8 and nothing behind it is read.
CString FieldText(const char* field, size_t size) { return CString(field, static_cast<int>(strnlen(field, size))); }

// The ini file names a broker by its decimal index: broker 3 has the key "3" in TaSvrSel and
// TaAccountSel, and the same text is the value of CurBroker.
CString BrokerKey(int broker) {
  CString key;
  key.Format("%d", broker);
  return key;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgTradeLogin, CDialog)
ON_CBN_SELCHANGE(IDC_TRADE_LOGIN_BROKER, OnBrokerChange)
ON_BN_CLICKED(IDC_TRADE_LOGIN_KEYPAD, OnKeypad)
ON_MESSAGE(UM_KEYPAD_KEY, OnKeypadKey)
ON_BN_CLICKED(IDC_TRADE_LOGIN_ONCE_OPTION, OnOncePassword)
ON_BN_CLICKED(IDC_TRADE_LOGIN_RISK, OnRiskDisclosure)
END_MESSAGE_MAP()

CDlgTradeLogin::CDlgTradeLogin(CWnd* pParent) : CDialog(IDD_TRADE_LOGIN, pParent) {}

CDlgTradeLogin::~CDlgTradeLogin() {
  WipeSecret(m_strPassword);
  WipeSecret(m_strOncePassword);
}

BOOL CDlgTradeLogin::OnInitDialog() {
  CDialog::OnInitDialog();
  CheckRadioButton(static_cast<int>(IDC_TRADE_LOGIN_REMEMBER_ALL), static_cast<int>(IDC_TRADE_LOGIN_REMEMBER_NONE),
                   static_cast<int>(IDC_TRADE_LOGIN_REMEMBER_ALL));
  auto* brokers = static_cast<CComboBox*>(GetDlgItem(static_cast<int>(IDC_TRADE_LOGIN_BROKER)));
  // Added in index order, because FillForBroker and OnBrokerChange take the position in the box as
  // the broker index; a box that sorted its items would break this.
  for (int i = 0; i < g_astrBrokerName.GetSize(); ++i) brokers->AddString(g_astrBrokerName[i]);
  // Has to follow the loop above, since SetCurSel selects nothing in an empty box.
  FillForBroker();
  CheckDlgButton(static_cast<int>(IDC_TRADE_LOGIN_ONCE_OPTION), g_bOncePassword != 0 ? BST_CHECKED : BST_UNCHECKED);
  GetDlgItem(static_cast<int>(IDC_TRADE_LOGIN_ONCE_PASSWORD))->EnableWindow(g_bOncePassword != 0);
  // Cleared at each opening so that a choice from an earlier login does not carry over; OnOK sets
  // it when the box is ticked.
  g_bClearCtpFlow = 0;
  return TRUE;
}

// Returning TRUE swallows the key. Down and Up are taken from every control here, so in the server
// list they move the focus and not the selection.
BOOL CDlgTradeLogin::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message != WM_KEYDOWN && pMsg->message != WM_KEYUP) return CDialog::PreTranslateMessage(pMsg);
  bool back = false;
  switch (pMsg->wParam) {
    case VK_RETURN: {
      const auto is = [pMsg, this](UINT id) {
        const CWnd* item = GetDlgItem(static_cast<int>(id));
        return item != nullptr && item->GetSafeHwnd() == pMsg->hwnd;
      };
      // With the one-time password in use, Enter in the password edit leads on to the next field;
      // without it, that Enter goes to the base class like any other.
      const bool moves = is(IDC_TRADE_LOGIN_BROKER) || is(IDC_TRADE_LOGIN_ACCOUNT) ||
                         (g_bOncePassword != 0 && is(IDC_TRADE_LOGIN_PASSWORD));
      if (!moves) return CDialog::PreTranslateMessage(pMsg);
      break;
    }
    case VK_DOWN: break;
    case VK_UP: back = true; break;
    default: return CDialog::PreTranslateMessage(pMsg);
  }
  // Only the key-down moves the focus; acting on the key-up too would move two controls for one
  // press.
  if (pMsg->message == WM_KEYDOWN) {
    if (CWnd* next = GetNextDlgTabItem(CWnd::FromHandle(pMsg->hwnd), back ? TRUE : FALSE)) next->SetFocus();
  }
  return TRUE;
}

void CDlgTradeLogin::OnOncePassword() {
  g_bOncePassword = IsDlgButtonChecked(static_cast<int>(IDC_TRADE_LOGIN_ONCE_OPTION)) == BST_CHECKED ? 1 : 0;
  GetDlgItem(static_cast<int>(IDC_TRADE_LOGIN_ONCE_PASSWORD))->EnableWindow(g_bOncePassword != 0);
}

void CDlgTradeLogin::OnRiskDisclosure() {
  GetDlgItem(static_cast<int>(IDC_TRADE_LOGIN_ACCOUNT))->GetWindowText(m_strAccount);
  // The hook is a function pointer that may be unset; the button then shows nothing.
  if (g_tradeBarHooks.showTextFile != nullptr)
    g_tradeBarHooks.showTextFile(kRiskTitle, g_strAppDir + kRiskFile, kRiskMaxBytes, 0, this);
}

// Broker and user id must both match, so the same id logged in at another broker does not count.
bool CDlgTradeLogin::IsLoggedIn(const CString& user) const {
  for (const auto& [broker, id] : m_loggedIn)
    if (broker == g_bCurBroker && id == user) return true;
  return false;
}

void CDlgTradeLogin::FillForBroker() {
  const int broker = g_bCurBroker;
  static_cast<CComboBox*>(GetDlgItem(static_cast<int>(IDC_TRADE_LOGIN_BROKER)))->SetCurSel(broker);

  auto* servers = static_cast<CListBox*>(GetDlgItem(static_cast<int>(IDC_TRADE_LOGIN_SERVERS)));
  servers->ResetContent();
  // The array of remembered choices may be shorter than the broker list; a broker past its end
  // simply has no remembered server.
  const CString remembered = broker < g_astrSvrSel.GetSize() ? g_astrSvrSel[broker] : CString();
  int select = -1;
  int number = 0;
  for (int i = 0; i < g_arrTradeServer.GetSize(); ++i) {
    const ST_TradeServer& s = g_arrTradeServer[i];
    if (s.broker != broker) continue;
    const CString name = FieldText(s.name, sizeof s.name);
    CString line;
    line.Format("%2d\t%s", ++number, static_cast<const char*>(name));
    const int item = servers->AddString(line);
    // The row shows a number counted from 1 within this broker, while the item data keeps the
    // index into g_arrTradeServer. If entries 4 and 7 belong to the broker, they show as 1 and 2
    // but carry 4 and 7, and OnOK reads that index back.
    servers->SetItemData(item, static_cast<DWORD_PTR>(i));
    if (select < 0 && name == remembered) select = item;
  }
  if (servers->GetCount() > 0) servers->SetCurSel(select < 0 ? 0 : select);

  auto* accounts = static_cast<CComboBox*>(GetDlgItem(static_cast<int>(IDC_TRADE_LOGIN_ACCOUNT)));
  accounts->ResetContent();
  const CString chosen = broker < g_astrAccountSel.GetSize() ? g_astrAccountSel[broker] : CString();
  CString text;
  CString first;
  for (int i = 0; i < g_astrRememberedUser.GetSize(); ++i) {
    // The two remembered arrays run in parallel: entry i of one is the broker of entry i of the
    // other.
    if (g_abRememberedBroker[i] != broker) continue;
    const CString& user = g_astrRememberedUser[i];
    const int item = accounts->AddString(user);
    accounts->SetItemData(item, static_cast<DWORD_PTR>(i));
    if (first.IsEmpty()) first = user;
    if (!text.IsEmpty()) continue;
    // While accounts are logged in, the first remembered one that is not is preselected; otherwise
    // the one last chosen is. With A and B remembered and A logged in, B is taken. If no entry
    // qualifies, text stays empty and the first entry of the broker is used.
    if (!m_loggedIn.empty() ? !IsLoggedIn(user) : user == chosen) text = user;
  }
  m_strAccount = text.IsEmpty() ? first : text;
  accounts->SetWindowText(m_strAccount);
}

void CDlgTradeLogin::OnBrokerChange() {
  const int sel = static_cast<CComboBox*>(GetDlgItem(static_cast<int>(IDC_TRADE_LOGIN_BROKER)))->GetCurSel();
  // Picking the current broker again stops here, so a typed account and a selected server are not
  // reset.
  if (sel < 0 || sel >= g_arrTradeBroker.GetSize() || sel == g_bCurBroker) return;
  g_bCurBroker = static_cast<uint8_t>(sel);
  FillForBroker();
}

void CDlgTradeLogin::OnKeypad() { ShowSoftKeypad(this, GetDlgItem(static_cast<int>(IDC_TRADE_LOGIN_PASSWORD))); }

LRESULT CDlgTradeLogin::OnKeypadKey(WPARAM wParam, LPARAM) {
  OnSoftKeypadKey(wParam);
  return 0;
}

void CDlgTradeLogin::OnOK() {
  CString group;
  GetDlgItemText(static_cast<int>(IDC_TRADE_LOGIN_GROUP), group);
  char* end = nullptr;
  const long number = std::strtol(group, &end, 10);
  // strtol stops at the first character it cannot use, so *end rejects "12a". Empty text needs its
  // own test because it parses as 0 with end on the NUL. "0" and "99" pass, "-1" and "100" do not.
  if (group.IsEmpty() || *end != 0 || number < 0 || number > 99) {
    AfxMessageBox("请输入一个介于 0 和 99 之间的整数。", MB_ICONEXCLAMATION);
    GetDlgItem(static_cast<int>(IDC_TRADE_LOGIN_GROUP))->SetFocus();
    return;
  }
  m_nGroup = static_cast<int>(number);
  GetDlgItem(static_cast<int>(IDC_TRADE_LOGIN_ACCOUNT))->GetWindowText(m_strAccount);
  GetDlgItemText(static_cast<int>(IDC_TRADE_LOGIN_PASSWORD), m_strPassword);
  GetDlgItemText(static_cast<int>(IDC_TRADE_LOGIN_ONCE_PASSWORD), m_strOncePassword);
  // These two keep their defaults when the broker index has no record, and the server stays -1
  // when no row is selected.
  m_nAccountId = 0;
  m_nServer = -1;
  m_nRemember = IsDlgButtonChecked(static_cast<int>(IDC_TRADE_LOGIN_REMEMBER_NONE)) == BST_CHECKED  ? 2
                : IsDlgButtonChecked(static_cast<int>(IDC_TRADE_LOGIN_REMEMBER_ONE)) == BST_CHECKED ? 1
                                                                                                    : 0;
  const int broker = g_bCurBroker;
  if (broker < g_arrTradeBroker.GetSize()) {
    if (g_bCurBroker != g_bCurBrokerSaved) {
      WritePrivateProfileString(kSecSystem, "CurBroker", BrokerKey(broker), g_strTradeIni);
      g_bCurBrokerSaved = g_bCurBroker;
    }
    auto* servers = static_cast<CListBox*>(GetDlgItem(static_cast<int>(IDC_TRADE_LOGIN_SERVERS)));
    const int sel = servers->GetCurSel();
    if (sel >= 0) {
      m_nServer = static_cast<int>(servers->GetItemData(sel));
      const ST_TradeServer& s = g_arrTradeServer[m_nServer];
      const CString name = FieldText(s.name, sizeof s.name);
      if (name != g_astrSvrSel[broker]) {
        g_astrSvrSel[broker] = name;
        WritePrivateProfileString("TaSvrSel", BrokerKey(broker), name, g_strTradeIni);
      }
    }
    // 不记住 leaves no trace of the account in the file, not even as the last one chosen.
    if (m_nGroup == 0 && m_nRemember != 2 && m_strAccount != g_astrAccountSel[broker]) {
      g_astrAccountSel[broker] = m_strAccount;
      WritePrivateProfileString("TaAccountSel", BrokerKey(broker), m_strAccount, g_strTradeIni);
    }
    // The record starts zeroed, and snprintf cuts an id that is too long to the field, leaving
    // room for the NUL.
    ST_TradeAccountRec rec{};
    rec.broker = static_cast<uint8_t>(broker);
    std::snprintf(rec.userId, sizeof rec.userId, "%s", static_cast<const char*>(m_strAccount));
    // An account kept nowhere still needs an id no other logged-in account has.
    m_nAccountId = m_nRemember == 1   ? RememberOnlyAccount(&rec, g_strTradeIni)
                   : m_nRemember == 2 ? UnrememberedAccountId(&rec)
                                      : AddRememberedAccount(&rec, g_strTradeIni);
  }
  if (IsDlgButtonChecked(static_cast<int>(IDC_TRADE_LOGIN_CLEAR_FLOW)) == BST_CHECKED) g_bClearCtpFlow = 1;
  EndDialog(IDOK);
}
