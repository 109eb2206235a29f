/*
 * Edits one formula through a working copy, m_edit, which the constructor fills from the store's
 * record and live image. OnInitDialog turns that copy into member strings and lets the data
 * exchange carry them to the controls. ReadHeader goes the other way and must run before a test or
 * a save, since Compile and SaveFormer work from m_edit and not from the controls. One message box
 * serves both the usage notes and the compiler's messages, and m_bNotesMode tells which of them it
 * holds. The source editor remembers its selection when it loses focus, so that inserted function
 * text lands where the user was typing.
 */
#include "formula/former_edit_dlg.h"

#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "formula/insert_function_dlg.h"
#include "platform/ui/menu.h"
#include "platform/ui/window_macros.h"
#include "res/former_ids.h"

namespace {

constexpr uint8_t kCompositeKind = 7;  // composite quote columns draw nothing
constexpr uint8_t kDefaultKind = 30;

// The controls a formula that draws nothing does without.
constexpr UINT kDrawingControls[] = {IDC_FORMER_OVERLAY_LABEL, IDC_FORMER_DECIMALS_LABEL, IDC_FORMER_AXIS_LABEL,
                                     IDC_FORMER_DIVISIONS_LABEL, IDC_FORMER_OVERLAY_FIRST, IDC_FORMER_OVERLAY_FIRST + 1,
                                     IDC_FORMER_OVERLAY_FIRST + 2, IDC_FORMER_REVERSED, IDC_FORMER_AXIS,
                                     IDC_FORMER_DIVISIONS, IDC_FORMER_DECIMALS};

void CopyField(char* field, size_t width, const CString& text) {
  // Clearing the whole field leaves a closing NUL behind the text, as at most width - 1 bytes are
  // copied over it. A field of 9 bytes takes 8 bytes of text.
  std::memset(field, 0, width);
  std::memcpy(field, static_cast<const char*>(text), std::min<size_t>(size_t(text.GetLength()), width - 1));
}

// strnlen stops at the field's width, so a field filled to its last byte without a NUL is still
// read within its bounds.
CString FieldText(const char* field, size_t width) { return CString(std::string(field, strnlen(field, width)).c_str()); }

CString Number(float value) {
  CString text;
  text.Format("%g", double(value));
  return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CFormerRichEdit, CRichEditCtrl)
  ON_WM_KILLFOCUS()
  ON_WM_RBUTTONUP()
  ON_COMMAND(ID_FORMER_EDIT_CUT, OnEditCut)
  ON_COMMAND(ID_FORMER_EDIT_COPY, OnEditCopy)
  ON_COMMAND(ID_FORMER_EDIT_PASTE, OnEditPaste)
  ON_COMMAND(ID_FORMER_EDIT_UNDO, OnEditUndo)
END_MESSAGE_MAP()

void CFormerRichEdit::OnKillFocus(CWnd*) { GetSel(m_nSelStart, m_nSelEnd); }

void CFormerRichEdit::OnRButtonUp(UINT, CPoint point) { ShowEditMenu(point); }

void CFormerRichEdit::ShowEditMenu(CPoint point) {
  CMenu menu;
  if (!menu.LoadMenu(IDR_FORMER_EDIT_MENU)) return;
  CMenu* popup = menu.GetSubMenu(0);
  if (popup == nullptr) return;
  // TrackPopupMenu takes screen coordinates. The chosen command comes back to this control, whose
  // message map hands it to OnEditCut and its neighbours.
  ClientToScreen(&point);
  popup->TrackPopupMenu(TPM_RIGHTBUTTON, point.x, point.y, this);
}

void CFormerRichEdit::InsertText(const char* text) {
  SetFocus();
  // Without a remembered selection the caret goes to the end, and reading it back gives a real
  // position for the arithmetic below in place of -1.
  if (m_nSelStart < 0) {
    SetSel(-1, -1);
    GetSel(m_nSelStart, m_nSelEnd);
  }
  SetSel(m_nSelStart, m_nSelEnd);
  ReplaceSel(text, TRUE);
  const char* open = std::strchr(text, '(');
  const long length = long(std::strlen(text));
  // "MA(,)" has its "(" at offset 2 and a length of 5; 3 < 5, so the caret lands at the old start
  // plus 3, between the bracket and the comma. In "RAND(" the bracket is the last character, 5 < 5
  // fails, and the caret stays behind the inserted text.
  if (open != nullptr && open - text + 1 < length) {
    m_nSelStart = m_nSelEnd = m_nSelStart + long(open - text) + 1;
    SetSel(m_nSelStart, m_nSelEnd);
  } else {
    GetSel(m_nSelStart, m_nSelEnd);
  }
}

BEGIN_MESSAGE_MAP(CFormerEditDlg, CDialog)
  ON_BN_CLICKED(IDC_FORMER_TEST, OnTest)
  ON_BN_CLICKED(IDC_FORMER_NOTES, OnUsageNotes)
  ON_BN_CLICKED(IDC_FORMER_INSERT_FUNC, OnInsertFunction)
END_MESSAGE_MAP()

CFormerEditDlg::CFormerEditDlg(CFormerStore* store, const FormerCategoryTable* categories, uint8_t kind, int record,
                               CWnd* pParent, const FunctionHelp* help, std::string explainFile)
    : CDialog(IDD_FORMER_EDIT, pParent),
      m_pStore(store),
      m_pCategories(categories),
      m_pHelp(help),
      m_explainFile(std::move(explainFile)) {
  ResetFormerBody(&m_edit.header);
  const ST_FormerIdx* r = store != nullptr ? store->Record(record) : nullptr;
  // An index for which the store returns no record becomes -1, and the dialog goes on as for a new
  // formula.
  m_edit.record = r != nullptr ? record : -1;
  m_edit.kind = r != nullptr ? r->nKind : (kind != 0 ? kind : kDefaultKind);
  if (r == nullptr) return;
  // A system formula edited in this run shows its live image, which GetFormerImage prefers.
  if (std::shared_ptr<const FormerImage> image = store->GetFormerImage(record); image && image->block.size() >= FORMER_DISPLAY_HEADER)
    std::memcpy(&m_edit.header, image->block.data(), FORMER_DISPLAY_HEADER);
  m_strName = FieldText(r->szName, sizeof r->szName);
  m_strDesc = FieldText(r->szDesc, sizeof r->szDesc);
  m_nProtected = r->nFlags & FORMER_FLAG_PROTECTED;
}

// Runs in both directions: from the members to the controls when the dialog opens, and back when
// ReadHeader calls UpdateData(TRUE). Each length limit follows the exchange of its own control,
// because a DDV check applies to the control exchanged last.
void CFormerEditDlg::DoDataExchange(CDataExchange* pDX) {
  DDX_Control(pDX, IDC_FORMER_SOURCE, m_source);
  DDX_Text(pDX, IDC_FORMER_NAME, m_strName);
  DDV_MaxChars(pDX, m_strName, 8);
  DDX_Text(pDX, IDC_FORMER_DESC, m_strDesc);
  DDV_MaxChars(pDX, m_strDesc, 20);
  DDX_Text(pDX, IDC_FORMER_AXIS, m_strAxis);
  DDV_MaxChars(pDX, m_strAxis, 40);
  DDX_Text(pDX, IDC_FORMER_DIVISIONS, m_strDivisions);
  DDV_MaxChars(pDX, m_strDivisions, 30);
  DDX_Text(pDX, IDC_FORMER_DECIMALS, m_strDecimals);
  DDV_MaxChars(pDX, m_strDecimals, 1);
  DDX_Check(pDX, IDC_FORMER_REVERSED, m_nReversed);
  DDX_Check(pDX, IDC_FORMER_PROTECT, m_nProtected);
  DDX_Radio(pDX, IDC_FORMER_OVERLAY_FIRST, m_nOverlay);
  for (int i = 0; i < FORMER_MAX_PARAMS; ++i) {
    // Each parameter takes five consecutive control ids: name, minimum, maximum, default and note.
    // For i = 2 the name is at first + 10, the numbers at + 11 to + 13 and the note at + 14, so
    // the resource ids must keep this order.
    const int row = int(IDC_FORMER_PARAM_FIRST) + 5 * i;
    DDX_Text(pDX, row, m_astrParamName[i]);
    DDV_MaxChars(pDX, m_astrParamName[i], 8);
    for (int k = 0; k < 3; ++k) DDX_Text(pDX, row + 1 + k, m_astrParamValue[i][k]);
    DDX_Text(pDX, row + 4, m_astrParamNote[i]);
    DDV_MaxChars(pDX, m_astrParamNote[i], 16);
  }
}

void CFormerEditDlg::FillKinds() {
  auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_FORMER_KIND));
  if (combo == nullptr || m_pCategories == nullptr) return;
  const FormerCategoryTable& t = *m_pCategories;
  const uint8_t category = FindFormerCategory(t, m_edit.kind);
  // Under a top category flagged 'T' the user may choose among the subcategories. Otherwise the
  // list holds just the formula's own kind, or stays empty when no category matches, and
  // ReadHeader then leaves m_edit.kind as it is.
  if (category < t.tops.size() && t.tops[category].flag == 'T') {
    int selected = 0;
    for (const FormerCategory& sub : t.subs) {
      const int i = combo->AddString(sub.name.c_str());
      combo->SetItemData(i, sub.code);
      if (sub.code == m_edit.kind) selected = i;
    }
    combo->SetCurSel(selected);
    return;
  }
  for (const FormerCategory& top : t.tops) {
    if (top.code != m_edit.kind) continue;
    combo->SetItemData(combo->AddString(top.name.c_str()), top.code);
    combo->SetCurSel(0);
    return;
  }
}

void CFormerEditDlg::FillHeaderTexts() {
  const ST_FormerBody& h = m_edit.header;
  m_nOverlay = h.nOverlay <= 2 ? h.nOverlay : 0;
  m_nReversed = h.bReversed != 0;
  m_strDecimals = h.cDecimals == ' ' || h.cDecimals == '\0' ? CString() : CString(h.cDecimals, 1);
  m_strAxis.Empty();
  // The axis box has two forms, which ReadHeader parses back: "#4 0 100" for an axis count of 4
  // with its two limits, or a plain list such as "20 80 " for reference lines. Both forms use
  // afAxis, so the count decides how its floats are read.
  if (h.nAxisCount != 0) {
    m_strAxis.Format("#%d %g %g", h.nAxisCount, double(h.afAxis[0]), double(h.afAxis[1]));
  } else {
    for (int i = 0; i < std::min<int>(h.nRefLineCount, 7); ++i) m_strAxis += Number(h.afAxis[i]) + " ";
  }
  m_strDivisions.Empty();
  for (int i = 0; i < std::min<int>(h.nDivCount, 4); ++i) m_strDivisions += Number(h.afDiv[i]) + " ";
  if (m_edit.record < 0) return;
  for (int i = 0; i < FORMER_MAX_PARAMS; ++i) {
    const ST_FormerParam& p = h.aParams[i];
    m_astrParamName[i] = FieldText(p.szName, sizeof p.szName);
    m_astrParamNote[i] = FieldText(p.szNote, sizeof p.szNote);
    // An empty name marks an unused parameter slot; its number boxes stay blank, so that the
    // FLT_MAX kept for it is not shown.
    if (m_astrParamName[i].IsEmpty()) continue;
    m_astrParamValue[i][0] = Number(p.fMin);
    m_astrParamValue[i][1] = Number(p.fMax);
    m_astrParamValue[i][2] = Number(p.fDefault);
  }
}

BOOL CFormerEditDlg::OnInitDialog() {
  FillKinds();
  if (m_edit.kind == kCompositeKind)
    for (UINT id : kDrawingControls)
      if (CWnd* w = GetDlgItem(id)) w->ShowWindow(SW_HIDE);
  // The header's texts must be in the members before the base class runs, because its data
  // exchange copies them to the controls. The same exchange attaches m_source, so the source
  // editor can be used only after it.
  FillHeaderTexts();
  CDialog::OnInitDialog();
  m_source.SetEventMask(ENM_MOUSEEVENTS);
  if (CWnd* insert = GetDlgItem(IDC_FORMER_INSERT_FUNC)) insert->EnableWindow(m_pHelp != nullptr && !m_pHelp->functions.empty());
  if (m_edit.record >= 0) {
    const std::string name = static_cast<const char*>(m_strName);
    std::string text;
    if (CFormerStore::ReadFormerText(m_pStore->SourcePath(name), &text, m_nProtected != 0)) {
      m_edit.source = text;
      m_source.SetWindowText(text.c_str());
    }
    if (CFormerStore::ReadFormerText(m_pStore->NotesPath(name), &text, false)) m_edit.notes = text;
    m_edit.notesLoaded = m_edit.notes;
  }
  // ReadHeader takes the modify flag as the sign of an edited source, so the text just loaded must
  // not count as a change.
  m_source.SetModify(FALSE);
  SetMessages("用法注释", m_edit.notes.c_str());
  if (auto* box = static_cast<CRichEditCtrl*>(GetDlgItem(IDC_FORMER_MESSAGES))) box->SetModify(FALSE);
  m_bNotesMode = true;
  return TRUE;
}

// Leaves m_bNotesMode alone: a caller that shows the notes has to set it, and it must be false
// while results are shown, or ReadHeader would take them for notes.
void CFormerEditDlg::SetMessages(const char* caption, const CString& text) {
  SetDlgItemText(IDC_FORMER_MESSAGES_CAPTION, caption);
  SetDlgItemText(IDC_FORMER_MESSAGES, text);
}

int CFormerEditDlg::ReadHeader() {
  // The notes have to be taken before the box is cleared further down. Dropping the mode here
  // keeps later compiler messages from being read as notes.
  if (m_bNotesMode) {
    CString notes;
    GetDlgItemText(IDC_FORMER_MESSAGES, notes);
    m_edit.notes = static_cast<const char*>(notes);
    m_bNotesMode = false;
  }
  UpdateData(TRUE);
  ST_FormerBody& h = m_edit.header;
  h.nOverlay = uint8_t(m_nOverlay >= 0 && m_nOverlay <= 2 ? m_nOverlay : 0);
  h.bReversed = m_nReversed != 0;
  h.cDecimals = m_strDecimals.IsEmpty() ? ' ' : m_strDecimals[0];
  for (int i = 0; i < FORMER_MAX_PARAMS; ++i) {
    ST_FormerParam& p = h.aParams[i];
    CopyField(p.szName, sizeof p.szName, m_astrParamName[i]);
    CopyField(p.szNote, sizeof p.szNote, m_astrParamNote[i]);
    p.fMin = std::strtof(m_astrParamValue[i][0], nullptr);
    p.fMax = std::strtof(m_astrParamValue[i][1], nullptr);
    p.fDefault = std::strtof(m_astrParamValue[i][2], nullptr);
    // FLT_MAX marks a slot without a name as unused; a named parameter starts from its default.
    p.fValue = m_astrParamName[i].IsEmpty() ? FLT_MAX : p.fDefault;
  }
  // The header is packed: the numbers are read into aligned places first.
  const char* axis = m_strAxis;
  float values[7];
  // Starting from the header's present numbers means that those not typed keep their old values:
  // "30 70" sets two reference lines and leaves the other five floats untouched.
  std::memcpy(values, h.afAxis, sizeof values);
  h.nAxisCount = h.nRefLineCount = 0;
  if (axis[0] == '#') {
    const int count = std::atoi(axis + 1);
    h.nAxisCount = uint8_t(count < 0 || count > 7 ? 0 : count);
    char mark[48];
    // For "#4 0 100" the %47s takes "#4", whose count atoi has already read, and the two floats
    // become 0 and 100. The width of 47 leaves room for the NUL in mark.
    std::sscanf(axis, "%47s%f%f", mark, &values[0], &values[1]);
  } else if (axis[0] != '\0') {
    float* a = values;
    const int n = std::sscanf(axis, "%f%f%f%f%f%f%f", &a[0], &a[1], &a[2], &a[3], &a[4], &a[5], &a[6]);
    // sscanf returns a negative number for a box holding only blanks, which must become a count of
    // 0 and not wrap round in uint8_t.
    h.nRefLineCount = uint8_t(n > 0 ? n : 0);
  }
  std::memcpy(h.afAxis, values, sizeof values);
  float d[4];
  std::memcpy(d, h.afDiv, sizeof d);
  const int divisions = std::sscanf(m_strDivisions, "%f%f%f%f", &d[0], &d[1], &d[2], &d[3]);
  h.nDivCount = uint8_t(divisions > 0 ? divisions : 0);
  std::memcpy(h.afDiv, d, sizeof d);
  if (auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_FORMER_KIND)); combo != nullptr && combo->GetCurSel() >= 0)
    m_edit.kind = uint8_t(combo->GetItemData(combo->GetCurSel()));
  m_edit.name = static_cast<const char*>(m_strName);
  m_edit.description = static_cast<const char*>(m_strDesc);
  m_edit.protect = m_nProtected != 0;
  m_strMessage.Empty();
  SetDlgItemText(IDC_FORMER_MESSAGES, "");
  CString source;
  m_source.GetWindowText(source);
  m_edit.source = static_cast<const char*>(source);
  return m_source.GetModify() ? FORMER_SOURCE_CHANGED : FORMER_SOURCE_UNCHANGED;
}

int CFormerEditDlg::Compile() {
  m_edit.compiled = CompileFormer(m_edit.header, m_edit.source, m_edit.kind);
  m_strMessage = m_edit.compiled.text.c_str();
  SetMessages("编译结果", m_strMessage);
  return m_edit.compiled.result;
}

// Compiles only an edited source. The modify flag is not cleared by a test, so a save after it
// still sees the source as changed.
void CFormerEditDlg::OnTest() {
  const int how = ReadHeader();
  const int result = how == FORMER_SOURCE_CHANGED ? Compile() : 0;
  // Replaces the caption that Compile has set. After a failed test the compiler's messages stay in
  // the box below it; after a good one the success text is appended to them.
  SetDlgItemText(IDC_FORMER_MESSAGES_CAPTION, "测试结果");
  if (how != FORMER_SOURCE_CHANGED) {
    SetDlgItemText(IDC_FORMER_MESSAGES, "公式未改变!");
  } else if (result == 0) {
    m_strMessage += "测试通过!";
    SetDlgItemText(IDC_FORMER_MESSAGES, m_strMessage);
  }
}

void CFormerEditDlg::OnUsageNotes() {
  m_bNotesMode = true;
  // The notes come from m_edit, where ReadHeader put them before results took over the box.
  SetMessages("用法注释", m_edit.notes.c_str());
}

void CFormerEditDlg::OnInsertFunction() {
  if (m_pHelp == nullptr) return;
  CInsertFunctionDlg dlg(m_pHelp, m_explainFile, this);
  if (dlg.DoModal() != IDOK || dlg.m_nFunctionId < 0) return;
  for (const FormerFunction& f : m_pHelp->functions) {
    if (f.id != dlg.m_nFunctionId) continue;
    // The insert dialog took the focus away, so InsertText works from the selection saved by
    // OnKillFocus.
    m_source.InsertText(f.insertText.c_str());
    return;
  }
}

void CFormerEditDlg::OnOK() {
  if (m_pStore == nullptr) return;
  const int how = ReadHeader();
  const int result = m_pStore->SaveFormer(m_edit, how);
  // Any other result leaves the dialog open with its texts in place, so the user can correct the
  // formula and try again.
  if (result != FORMER_SAVE_COMPILED && result != FORMER_SAVE_HEADER_ONLY) {
    // A failed compilation names its lines; a failed store says why.
    m_strMessage = result == FORMER_SAVE_FILE_ERROR ? m_pStore->LastError().c_str() : m_edit.compiled.text.c_str();
    SetMessages("编译结果", m_strMessage);
    return;
  }
  if (result == FORMER_SAVE_COMPILED && m_pStore->IsSystemFormula(m_edit.record))
    MessageBox("系统公式的修改只在本次运行中有效, 退出后恢复原公式。", "指标公式编辑器", MB_OK | MB_ICONINFORMATION);
  m_source.SetModify(FALSE);
  EndDialog(IDOK);
}
