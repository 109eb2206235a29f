// The column-set dialogs: CTitleSetDlg (抬头字段设置) edits the sets of [抬头], their names and
// fields; CTitleSaveAsDlg (抬头另存为) asks for the name of a new set.
#pragma once

#include <vector>

#include "platform/afx/cstring.h"
#include "platform/ui/dialog.h"

// The most fields a set may hold.
constexpr int TITLE_SET_MAX_FIELDS = 64;
// The longest set name, in bytes.
constexpr int TITLE_SET_NAME_MAX = 8;

inline constexpr char kTitleSetChanged[] = "原抬头设定已经改变。\n保存吗?";
inline constexpr char kTitleSetChangedOnOk[] = "原抬头设定已经改变。\n保存吗？";
inline constexpr char kTitleSetNameTaken[] = "本名字已存在，\n请换一个抬头名。";
inline constexpr char kTitleSetAddQuestion[] = "要添加新抬头吗?";
inline constexpr char kTitleSetTooMany[] = "设置抬头增加字段出错";
inline constexpr char kTitleSetSystem[] = "系统抬头不能删除!";
inline constexpr char kTitleSetNameRefused[] = "抬头名称不能为空, 不能含有 = [ ], 也不能以 ; 开头!";
inline constexpr char kTitleSaveAsTaken[] = "输入的抬头名与已有抬头名相同，请重新输入！";

class CTitleSetDlg : public CDialog {
 public:
  CTitleSetDlg(int initialSet, CWnd* pParent);

  BOOL OnInitDialog() override;
  // Asks to keep a changed set; ends with the chosen set in m_nResult.
  void OnOK() override;

  // Appends the selected available fields in list order, stopping at the first the set has.
  void OnChoose();
  void OnRemove();
  void OnUp();
  void OnDown();
  void OnSetChange();
  void OnSave();
  void OnNameChange();
  void OnAdd();
  void OnDelete();

  int m_nCurrent = -1;  // the set shown, -1 none
  int m_nResult = -1;   // the set chosen with OK
  bool m_bChanged = false;
  std::vector<int> m_fields;  // of the set shown, in order

 protected:
  DECLARE_MESSAGE_MAP()

 private:
  void ShowSet(int index);
  void ShowFields(int selected);
  void MarkChanged();
  void Enable(UINT id, bool on);
  int m_nInitial;
};

class CTitleSaveAsDlg : public CDialog {
 public:
  explicit CTitleSaveAsDlg(CWnd* pParent);
  BOOL OnInitDialog() override;
  // Refuses a name in use or one that cannot be a key, and stays open.
  void OnOK() override;

  CString m_strName;
};
