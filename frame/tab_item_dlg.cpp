/*
 * Lends the caller's popups to the dialog's own menu bar, turns a picked item into a binding
 * number, and gives the popups back on OK, on cancel and in the destructor. OnInitDialog lends
 * them and fills the fields, OnMenuItem records a pick at once, and OnOK settles the popup flag on
 * the binding. Texts pass between controls and members through DoDataExchange.
 */
#include "frame/tab_item_dlg.h"

#include "core/menu_items.h"
#include "pages/lent_popup.h"
#include "platform/ui/controls.h"
#include "platform/ui/menu.h"
#include "res/tab_bar_ids.h"

namespace {

constexpr UINT kFirstItem = 33900;
constexpr UINT kLastItem = 34899;
constexpr int kHotKeyChars = 6;
constexpr int kFirstCommand = 32771;  // bindings below are menu keys, not commands
constexpr char kPopupMark[] = "▲";

}  // namespace

BEGIN_MESSAGE_MAP(CTabItemDlg, CDialog)
  ON_COMMAND_RANGE(kFirstItem, kLastItem, OnMenuItem)
END_MESSAGE_MAP()

CTabItemDlg::CTabItemDlg(std::vector<Lent> popups, BYTE hotKeyMode, CWnd* pParent)
    : CDialog(IDD_TAB_ITEM, pParent), m_bHotKeyMode(hotKeyMode), m_popups(std::move(popups)) {}

CTabItemDlg::~CTabItemDlg() { TakeBackAll(); }

// Runs again from the destructor after OnOK or OnCancel, so taking back a popup already returned
// must do no harm.
void CTabItemDlg::TakeBackAll() {
  for (const Lent& lent : m_popups) TakeBackPopup(this, lent.popup);
}

BOOL CTabItemDlg::OnInitDialog() {
  for (size_t i = 0; i < m_popups.size(); ++i) LendPopup(this, m_popups[i].popup, static_cast<UINT>(i), m_popups[i].text);
  if (auto* hotKey = static_cast<CEdit*>(GetDlgItem(static_cast<int>(IDC_TAB_ITEM_HOT_KEY)))) hotKey->LimitText(kHotKeyChars);
  if (m_bHotKeyMode) {
    SetWindowText("快捷键设置");
    SetDlgItemText(static_cast<int>(IDC_TAB_ITEM_MENU_LABEL), "快捷键对应菜单项:");
    SetDlgItemText(static_cast<int>(IDC_TAB_ITEM_NAME_LABEL), "简称(可不输入):");
    SetDlgItemText(static_cast<int>(IDC_TAB_ITEM_HINT), "再输入快捷键即可");
    GetDlgItem(static_cast<int>(IDC_TAB_ITEM_POPUP))->ShowWindow(SW_HIDE);
  } else {
    for (UINT id : {IDC_TAB_ITEM_HOT_KEY, IDC_TAB_ITEM_HINT}) GetDlgItem(static_cast<int>(id))->ShowWindow(SW_HIDE);
    // The mark is cut off for editing, so "F10▲" shows as "F10"; OnOK puts it back when the tab
    // still stands for a popup.
    const int tail = m_strName.Find(kPopupMark);
    if (tail >= 0) m_strName = m_strName.Left(tail);
    m_bPopupTab = (m_nBinding & MENU_KEY_FLAG) != 0;
    if (m_nBinding != 0) {
      CString text;
      const UINT command = static_cast<UINT>(MenuKeyToCommand(m_nBinding));
      for (const Lent& lent : m_popups)
        if (text.IsEmpty() && lent.popup != nullptr) lent.popup->GetMenuString(command, text, MF_BYCOMMAND);
      m_strMenuText = text;
    }
  }
  // Comes last: the base class copies the members set above into the controls.
  return CDialog::OnInitDialog();
}

void CTabItemDlg::DoDataExchange(CDataExchange* pDX) {
  DDX_Text(pDX, IDC_TAB_ITEM_NAME, m_strName);
  DDX_Text(pDX, IDC_TAB_ITEM_MENU_TEXT, m_strMenuText);
  DDX_Text(pDX, IDC_TAB_ITEM_HOT_KEY, m_strHotKey);
  DDX_Check(pDX, IDC_TAB_ITEM_POPUP, m_bPopupTab);
}

void CTabItemDlg::OnMenuItem(UINT id) {
  // Saves what the user has typed so far, which UpdateData(FALSE) below would otherwise overwrite
  // with old member values.
  UpdateData(TRUE);
  m_nCommand = static_cast<int>(id);
  const int key = CommandToMenuKey(m_nCommand);
  // An item without a menu key is bound by its command.
  m_nBinding = key != 0 ? key : m_nCommand;
  m_strMenuText.Empty();
  for (const Lent& lent : m_popups)
    if (m_strMenuText.IsEmpty() && lent.popup != nullptr) lent.popup->GetMenuString(id, m_strMenuText, MF_BYCOMMAND);
  UpdateData(FALSE);
}

void CTabItemDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  if (!m_bHotKeyMode) {
    // Cleared first, so an unticked box leaves a plain binding.
    m_nBinding &= ~static_cast<int>(MENU_KEY_FLAG);
    if (m_bPopupTab && m_nBinding != 0 && m_nBinding < kFirstCommand) {
      m_nBinding |= static_cast<int>(MENU_KEY_FLAG);
      if (m_strName.Find(kPopupMark) < 0) m_strName += kPopupMark;
    }
  }
  TakeBackAll();
  EndDialog(IDOK);
}

void CTabItemDlg::OnCancel() {
  TakeBackAll();
  CDialog::OnCancel();
}
