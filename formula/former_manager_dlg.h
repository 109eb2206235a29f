// CFormerManagerDlg: the formulas of the store by category, where they are created, edited and
// imported in bulk (manager mode), and where a chart or a composite field picks one (chooser modes).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formula/categories.h"
#include "formula/function_help.h"
#include "formula/listed_indicators.h"
#include "formula/store.h"
#include "platform/ui/dialog.h"

// Mode bits.
constexpr uint8_t FORMER_CHOOSE_INDICATOR = 0x01;
constexpr uint8_t FORMER_CHOOSE_COMPARISON = 0x02;  // with the data leg
constexpr uint8_t FORMER_CHOOSE_COMPOSITE = 0x04;   // composite-field formulas (kind 7)
constexpr uint8_t FORMER_CHOOSE_TICK = 0x10;        // the chart is a tick chart

constexpr uint8_t FORMER_KIND_TICK_ONLY = 26;
constexpr uint8_t FORMER_KIND_COMPOSITE = 7;

// What the manager works over; the frame owns all of it.
struct FormerManagerContext {
  CFormerStore* store = nullptr;
  const FormerCategoryTable* categories = nullptr;
  const std::vector<ST_SpecialFormer>* specials = nullptr;
  const FunctionHelp* help = nullptr;
  std::string explainFile;  // FmFunExplain.Cfg
  std::string appDir;       // where 批量导入 starts looking
};

// The manager password, kept by the frame (the password dialog lives with the trading screens).
struct FormerPasswordHooks {
  // Whether a protected formula may be edited: true at once when no password is set or it was
  // entered before in this run, else after the password dialog confirmed the right one.
  bool (*verify)(CWnd* parent) = nullptr;
  // 口令设置: the old password, the new one twice; stored in its protected form.
  void (*change)(CWnd* parent) = nullptr;
};
// Without hooks no password can be set: protected formulas open at once and 口令设置 is grey.
void InstallFormerPasswordHooks(const FormerPasswordHooks& hooks);

class CFormerManagerDlg : public CDialog {
 public:
  CFormerManagerDlg(uint8_t mode, const FormerManagerContext& context, CWnd* pParent);

  BOOL OnInitDialog() override;
  // Choosers: the choice of the selected row (the dialog ends); manager: nothing.
  void OnOK() override;

  // The category whose item data is the kind becomes the selected one; false when none.
  bool SelectCategory(uint8_t kind);
  // The list row becomes the selected one and its formula is shown.
  void SelectRow(int row);
  // The row of a formula or special indicator by name, -1 when it is not listed.
  int FindRow(const char* name) const;
  // What a double-click on the selected row does: choose it, or edit it in manager mode.
  void ActOnSelected();
  void OnNew();
  // Imports the exchange text file, telling each message; the list is filled again.
  void ImportFile(const std::string& path);

  // A chooser's result: the name, the formula index (-1 for a special indicator), the id a chart
  // creates it by (the index, or the special's id), and for a composite field its decimals and name.
  CString m_strName;
  int m_nRecord = -1;
  int m_nChosenId = -1;
  CString m_strDecimals;
  CString m_strFieldName;

 protected:
  void OnTreeSelChanged(NMHDR* pNMHDR, LRESULT* pResult);
  void OnListItemChanged(NMHDR* pNMHDR, LRESULT* pResult);
  void OnListDblClk(NMHDR* pNMHDR, LRESULT* pResult);
  void OnColumnClick(NMHDR* pNMHDR, LRESULT* pResult);
  void OnModify();
  void OnPassword();
  void OnImport();
  void OnNotes();

 private:
  struct Row {
    bool special;
    int value;  // formula index, or index into the specials
  };
  bool Offers(uint8_t kind) const;
  void FillTree();
  void FillList();
  void ShowRow(int row);
  void ShowParams(bool show);
  void ShowChooserControls();
  void Edit(int row);
  bool Choose(int row);
  int SelectedRow() const;
  std::string RowName(const Row& r) const;
  uint8_t RowKind(const Row& r) const;
  std::string ModeCaption() const;

  uint8_t m_byMode;
  FormerManagerContext m_ctx;
  uint8_t m_byCategory = 0;
  std::vector<Row> m_rows;
  int m_nSortColumn = -1;
  DECLARE_MESSAGE_MAP()
};
