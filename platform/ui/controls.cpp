/*
 * Presents Qt widgets as Windows controls. CreateControl has MakeWidget build the widget for a
 * class and attaches it to a CWnd; the control methods reach it again through As, and give an
 * error or neutral value when the widget is missing or of another type. User actions arrive as Qt
 * signals or filtered events, which Command and Notify turn into WM_COMMAND and WM_NOTIFY for the
 * parent. Many setters block the widget's signals, so a change made by the program is not reported
 * as a user's. Callers' text is GBK and is converted on the way in and out.
 */
#include "platform/ui/controls.h"

#include "platform/ui/gbk_p.h"
#include "platform/ui/wnd_p.h"
#include "platform/ui/text_browser_p.h"
#include "platform/ui/tree_ctrl_p.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QAbstractTableModel>
#include <QApplication>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTextEdit>
#include <QTabBar>
#include <QTreeWidget>
#include <QValidator>

#include <algorithm>
#include <utility>
#include <cstring>
#include <vector>

namespace {

// ES_UPPERCASE: the letters a person types or pastes arrive upper-cased.
class UpperCaseValidator : public QValidator {
 public:
  using QValidator::QValidator;
  // Rewrites the input in place and accepts it, so no text is ever refused; the cursor position
  // stays valid as long as the length does not change.
  State validate(QString& input, int&) const override {
    input = input.toUpper();
    return Acceptable;
  }
};

// The caller's own value for an entry or row. The roles here start above Qt::UserRole to keep
// clear of Qt's, and must differ from each other.
constexpr int kDataRole = Qt::UserRole + 1;
// The check state a list row last reported, so that a change of its text is not taken for a click.
constexpr int kCheckedRole = Qt::UserRole + 2;
// A list box entry's text as it was given, which is read and compared without converting it back.
constexpr int kBytesRole = Qt::UserRole + 3;

// Draws a list box's items with its one item height and expands '\t' to its tab stops.
class ListBoxDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // A height of 0 leaves the size the style works out.
    if (height > 0) size.setHeight(height);
    return size;
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QString text = index.data(Qt::DisplayRole).toString();
    if (!text.contains(QLatin1Char('\t'))) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    // With the text removed, the style draws only the background and selection; the pieces between
    // the tabs are then drawn over it.
    opt.text.clear();
    QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    painter->save();
    painter->setPen(opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(opt.font);
    QRect r = opt.rect.adjusted(2, 0, 0, 0);
    const QStringList parts = text.split(QLatin1Char('\t'));
    int x = 0;
    for (qsizetype i = 0; i < parts.size(); ++i) {
      // Each tab moves on to the next stop after the text so far. With a single stop at 48, a
      // first piece 15 pixels wide puts the second piece at 48.
      if (i > 0) x = NextStop(x);
      painter->drawText(QRect(r.left() + x, r.top(), r.width() - x, r.height()), Qt::AlignLeft | Qt::AlignVCenter, parts[i]);
      x += opt.fontMetrics.horizontalAdvance(parts[i]);
    }
    painter->restore();
  }

  // The first stop past x, in pixels.
  int NextStop(int x) const {
    for (int stop : stops) {
      if (stop > x) return stop;
    }
    // Past the listed stops they go on at even spacing: the stop's own distance when just one was
    // given, else 48 pixels. With one stop at 48, x = 100 gives 48 + (52 / 48 + 1) * 48 = 144.
    int last = stops.empty() ? 0 : stops.back();
    int each = stops.size() == 1 ? stops.front() : kDefaultStop;
    // A zero or negative spacing would break the division below.
    if (each <= 0) each = kDefaultStop;
    return last + ((x - last) / each + 1) * each;
  }

  static constexpr int kDefaultStop = 32 * 6 / 4;  // 32 dialog units
  // 0 until SetItemHeight gives one.
  int height = 0;
  std::vector<int> stops;  // pixels
};

// 0 for a widget that belongs to no CWnd.
HWND HandleOf(QWidget* w) {
  CWnd* wnd = WndOfWidget(w);
  return wnd ? wnd->GetSafeHwnd() : 0;
}

// Starts at the parent widget and climbs to the nearest one with a CWnd, so plain Qt containers in
// between are passed over.
CWnd* ParentOf(QWidget* w) { return w ? WndAtOrAbove(w->parentWidget()) : nullptr; }

// Sends at once, with the control's ID in the low word and the code in the high word. A signal
// that comes before the widget is attached to its CWnd is dropped here.
void Command(QWidget* control, UINT code) {
  CWnd* parent = ParentOf(control);
  CWnd* self = WndOfWidget(control);
  if (parent == nullptr || self == nullptr) return;
  parent->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(self->GetDlgCtrlID()), static_cast<WORD>(code)),
                      static_cast<LPARAM>(self->GetSafeHwnd()));
}

// A combo box's typed characters reach its window procedure as WM_CHAR (GBK bytes, lead byte
// first) before the combo box itself handles the key, so a subclass sees every character.
class ComboCharForwarder : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Keys without text, and those held with Ctrl or Alt, are commands rather than characters and
    // go straight to the combo box.
    if (key->text().isEmpty() || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) return false;
    const HWND h = HandleOf(static_cast<QWidget*>(watched));
    const CString bytes = QStringToGbk(key->text());
    // A character such as 中 is two GBK bytes and so two messages. The window is checked before
    // each, since a WM_CHAR handler may destroy the combo box.
    for (int i = 0; i < bytes.GetLength() && IsWindow(h); ++i) {
      if (bytes[i] >= 0 && bytes[i] < 0x20) continue;  // control keys arrive as key-down only
      ::SendMessage(h, WM_CHAR, static_cast<BYTE>(bytes[i]), 1);
    }
    // The key goes on to the combo box unless its window is gone; then it is swallowed, as there
    // is nothing left to handle it.
    return !IsWindow(h);
  }
};

// A label with SS_NOTIFY tells its parent of a left click, as a button does.
class StaticClickNotifier : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::MouseButtonRelease) return false;
    if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return false;
    Command(static_cast<QWidget*>(watched), STN_CLICKED);
    // The click is only observed; the label still gets it.
    return false;
  }
};

// An edit or a combo box tells its parent when it takes or loses the keyboard focus.
class FocusNotifier : public QObject {
 public:
  // The two codes depend on the control: EN_SETFOCUS and EN_KILLFOCUS for an edit, CBN_SETFOCUS
  // and CBN_KILLFOCUS for a combo box.
  FocusNotifier(QObject* parent, UINT in, UINT out) : QObject(parent), in_(in), out_(out) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FocusIn) Command(static_cast<QWidget*>(watched), in_);
    else if (event->type() == QEvent::FocusOut) Command(static_cast<QWidget*>(watched), out_);
    return false;
  }

 private:
  UINT in_, out_;
};

// Fills in the sender and passes the header's address, so the parent can write its answer into the
// caller's struct before this returns. Gives 0 when the control has no CWnd or no parent.
LRESULT Notify(QWidget* control, NMHDR* hdr, UINT code) {
  CWnd* parent = ParentOf(control);
  CWnd* self = WndOfWidget(control);
  if (parent == nullptr || self == nullptr) return 0;
  hdr->hwndFrom = self->GetSafeHwnd();
  hdr->idFrom = self->GetDlgCtrlID();
  hdr->code = code;
  return parent->SendMessage(WM_NOTIFY, self->GetDlgCtrlID(), reinterpret_cast<LPARAM>(hdr));
}

void ListViewNotify(QWidget* control, UINT code, int item, int subItem, UINT newState, UINT oldState) {
  NMLISTVIEW nm{};
  nm.iItem = item;
  nm.iSubItem = subItem;
  nm.uNewState = newState;
  nm.uOldState = oldState;
  // Only LVN_ITEMCHANGED speaks of a state change; the click codes leave this 0.
  nm.uChanged = code == LVN_ITEMCHANGED ? LVIF_STATE : 0;
  Notify(control, &nm.hdr, code);
}

// The rows of an owner-data list: a count and the columns; every cell's text is asked of the
// list's parent when the view draws it, so opening a long list costs nothing per row.
class OwnerDataModel : public QAbstractTableModel {
 public:
  explicit OwnerDataModel(QTreeView* view) : QAbstractTableModel(view), view_(view) {}
  // A valid parent has no rows: the model is a flat table, not a tree.
  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : rows_; }
  int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : static_cast<int>(titles_.size()); }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= rows_ || index.column() >= columnCount({})) return {};
    if (role == Qt::TextAlignmentRole) return aligns_[static_cast<size_t>(index.column())];
    if (role != Qt::DisplayRole) return {};
    // The parent's handler writes the cell's text into this buffer, whose size it is told in
    // cchTextMax. Only the buffer is read back, so text longer than 259 bytes is cut.
    char text[260] = {};
    NMLVDISPINFO info{};
    info.item.mask = LVIF_TEXT;
    info.item.iItem = index.row();
    info.item.iSubItem = index.column();
    info.item.pszText = text;
    info.item.cchTextMax = sizeof text;
    Notify(view_, &info.hdr, LVN_GETDISPINFO);
    text[sizeof text - 1] = 0;
    return GbkToQString(text);
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount({})) return {};
    if (role == Qt::DisplayRole) return titles_[static_cast<size_t>(section)];
    if (role == Qt::TextAlignmentRole) return aligns_[static_cast<size_t>(section)];
    return {};
  }
  // titles_ and aligns_ must stay the same length, as data() and headerData() index both by the
  // column number. The caller keeps the position between 0 and the column count.
  void InsertColumn(int at, const QString& title, int align) {
    beginResetModel();
    titles_.insert(titles_.begin() + at, title);
    aligns_.insert(aligns_.begin() + at, align);
    endResetModel();
  }
  // Tells the view only the difference: going from 10 rows to 12 announces rows 10 and 11 as new,
  // and from 12 to 5 removes rows 5 to 11. A negative count is taken as 0.
  void SetRows(int rows) {
    rows = std::max(rows, 0);
    if (rows > rows_) {
      beginInsertRows({}, rows_, rows - 1);
      rows_ = rows;
      endInsertRows();
    } else if (rows < rows_) {
      beginRemoveRows({}, rows, rows_ - 1);
      rows_ = rows;
      endRemoveRows();
    }
  }
  int Rows() const { return rows_; }

 private:
  // The list whose parent is asked for the texts.
  QTreeView* view_;
  int rows_ = 0;
  std::vector<QString> titles_;
  std::vector<int> aligns_;
};

QTreeView* MakeOwnerDataList(QWidget* parent, DWORD style) {
  auto* t = new QTreeView(parent);
  t->setModel(new OwnerDataModel(t));
  t->setRootIsDecorated(false);
  t->setItemsExpandable(false);
  // Lets the view measure one row instead of all of them, which would ask the parent for every
  // row's text.
  t->setUniformRowHeights(true);
  t->setSelectionMode(style & LVS_SINGLESEL ? QAbstractItemView::SingleSelection : QAbstractItemView::ExtendedSelection);
  t->setHeaderHidden((style & LVS_NOCOLUMNHEADER) != 0);
  t->header()->setSectionsMovable(false);
  QObject::connect(t, &QTreeView::clicked, t, [t](const QModelIndex& i) { ListViewNotify(t, NM_CLICK, i.row(), i.column(), 0, 0); });
  QObject::connect(t, &QTreeView::doubleClicked, t, [t](const QModelIndex& i) { ListViewNotify(t, NM_DBLCLK, i.row(), i.column(), 0, 0); });
  t->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(t, &QWidget::customContextMenuRequested, t, [t](const QPoint& at) {
    const QModelIndex i = t->indexAt(at);
    ListViewNotify(t, NM_RCLICK, i.isValid() ? i.row() : -1, 0, 0, 0);
  });
  return t;
}

// A QTreeWidget is a QTreeView too, so it is ruled out first. The cast then relies on the view
// having come from MakeOwnerDataList; for a null or ordinary list the result is null.
OwnerDataModel* OwnerData(const QTreeView* t) {
  return t != nullptr && qobject_cast<const QTreeWidget*>(t) == nullptr ? static_cast<OwnerDataModel*>(t->model()) : nullptr;
}

// A right double click on a list view's rows is its own notification; the view would otherwise
// report it as a double click.
class RightDoubleClickNotifier : public QObject {
 public:
  explicit RightDoubleClickNotifier(QTreeWidget* list) : QObject(list), list_(list) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::MouseButtonDblClick) return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::RightButton) return false;
    // The filter sits on the viewport, so the mouse position is already in the coordinates itemAt
    // expects.
    QTreeWidgetItem* item = list_->itemAt(mouse->position().toPoint());
    ListViewNotify(list_, NM_RDBLCLK, item != nullptr ? list_->indexOfTopLevelItem(item) : -1, 0, 0, 0);
    return true;
  }

 private:
  QTreeWidget* list_;
};

// Radios form groups as on Windows: a radio joins the radio made just before it unless WS_GROUP
// starts a new group.
void JoinRadioGroup(QRadioButton* radio, QWidget* parent, DWORD style) {
  // Qt would otherwise make all radios under one parent exclusive together, whatever groups the
  // template means.
  radio->setAutoExclusive(false);
  QRadioButton* previous = nullptr;
  const QObjectList& siblings = parent->children();
  // The radio must already be a child of the parent. Objects that are not widgets, such as earlier
  // button groups, are skipped, and the first widget found decides. For radios A and B, an edit
  // and a radio C, B joins A, while C starts a new group because an edit comes before it.
  for (qsizetype i = siblings.indexOf(radio) - 1; i >= 0; --i) {
    if (auto* w = qobject_cast<QWidget*>(siblings[i])) {
      previous = qobject_cast<QRadioButton*>(w);
      break;
    }
  }
  QButtonGroup* group = previous && previous->group() && !(style & WS_GROUP) ? previous->group() : new QButtonGroup(parent);
  group->setExclusive(true);
  group->addButton(radio);
}

// Children are kept in the order they were made, so searching backwards finds the control created
// just before this one. A widget without a CWnd is passed over.
QWidget* PreviousSibling(QWidget* w) {
  const QObjectList& siblings = w->parentWidget()->children();
  for (qsizetype i = siblings.indexOf(w) - 1; i >= 0; --i) {
    if (auto* s = qobject_cast<QWidget*>(siblings[i]); s && WndOfWidget(s)) return s;
  }
  return nullptr;
}

// The bitmap resource as a pixmap; empty when there is none or its pixels fall short.
QPixmap BitmapPixmap(UINT id) {
  // The pixels are one character each, row after row without padding, so the string must hold at
  // least width times height of them before any is read.
  const BitmapTemplate* b = FindBitmapTemplate(id);
  if (b == nullptr || b->width <= 0 || b->height <= 0 || b->pixels == nullptr ||
      std::strlen(b->pixels) < static_cast<size_t>(b->width) * static_cast<size_t>(b->height))
    return QPixmap();
  QImage image(b->width, b->height, QImage::Format_RGB32);
  for (int y = 0; y < b->height; ++y) {
    for (int x = 0; x < b->width; ++x) {
      // The character '0' stands for palette entry 0 and '3' for entry 3; an index outside the
      // palette is drawn black.
      int index = b->pixels[y * b->width + x] - '0';
      COLORREF c = index >= 0 && index < b->paletteSize ? b->palette[index] : RGB(0, 0, 0);
      // A COLORREF has red in its lowest byte, while qRgb takes red, green and blue in that order.
      image.setPixel(x, y, qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
    }
  }
  return QPixmap::fromImage(image);
}

// Builds the bare widget and wires its signals; the CWnd is attached later by CreateControl. The
// widget is also the context of its connections, so they end when it is destroyed.
QWidget* MakeWidget(DlgClass cls, const QString& caption, DWORD style, QWidget* parent) {
  switch (cls) {
    case DlgClass::kButton: {
      auto* b = (style & BS_TYPEMASK) == BS_OWNERDRAW ? new OwnerDrawButton(caption, parent) : new QPushButton(caption, parent);
      // In a Qt dialog a push button is otherwise made the default as it gains focus, and Enter
      // would press it instead of the BS_DEFPUSHBUTTON one.
      b->setAutoDefault(false);
      b->setDefault((style & 0xF) == BS_DEFPUSHBUTTON);
      QObject::connect(b, &QPushButton::clicked, b, [b] { Command(b, BN_CLICKED); });
      return b;
    }
    case DlgClass::kCheckBox: {
      auto* b = new QCheckBox(caption, parent);
      // clicked comes from a press, not from setChecked, so changing the check in code sends no
      // BN_CLICKED.
      QObject::connect(b, &QCheckBox::clicked, b, [b] { Command(b, BN_CLICKED); });
      return b;
    }
    case DlgClass::kRadio: {
      auto* b = new QRadioButton(caption, parent);
      JoinRadioGroup(b, parent, style);
      QObject::connect(b, &QRadioButton::clicked, b, [b] { Command(b, BN_CLICKED); });
      return b;
    }
    case DlgClass::kGroupBox: {
      auto* g = new QGroupBox(caption, parent);
      // Put beneath its siblings, so that the controls placed inside the frame stay visible and
      // get the mouse.
      g->lower();
      return g;
    }
    case DlgClass::kStatic: {
      if ((style & SS_TYPEMASK) == SS_BITMAP) {
        auto* picture = new QLabel(parent);
        picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // A caption such as "#120" names bitmap resource 120; with any other caption the label
        // stays empty.
        if (caption.startsWith(QLatin1Char('#'))) picture->setPixmap(BitmapPixmap(caption.mid(1).toUInt()));
        return picture;
      }
      auto* l = new QLabel(caption, parent);
      // The two lowest style bits choose the side; the text is centred vertically in all three
      // cases.
      l->setAlignment((style & 0x3) == SS_CENTER ? Qt::AlignHCenter | Qt::AlignVCenter
                      : (style & 0x3) == SS_RIGHT ? Qt::AlignRight | Qt::AlignVCenter
                                                  : Qt::AlignLeft | Qt::AlignVCenter);
      if (style & SS_NOTIFY) l->installEventFilter(new StaticClickNotifier(l));
      return l;
    }
    case DlgClass::kEdit: {
      if (style & ES_MULTILINE) {
        auto* m = new QPlainTextEdit(parent);
        // The text goes in before the signal is connected, so the initial caption sends no
        // EN_CHANGE.
        SetWidgetText(m, caption);
        m->setReadOnly(style & ES_READONLY);
        // Without ES_AUTOHSCROLL a multi-line edit wraps its lines at its width.
        m->setLineWrapMode(style & ES_AUTOHSCROLL ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
        m->setVerticalScrollBarPolicy(style & WS_VSCROLL ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        m->setHorizontalScrollBarPolicy(style & WS_HSCROLL ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        QObject::connect(m, &QPlainTextEdit::textChanged, m, [m] { Command(m, EN_CHANGE); });
        return m;
      }
      auto* e = new QLineEdit(caption, parent);
      if (style & ES_PASSWORD) e->setEchoMode(QLineEdit::Password);
      if (style & ES_READONLY) e->setReadOnly(true);
      if (style & ES_UPPERCASE) e->setValidator(new UpperCaseValidator(e));
      e->setAlignment((style & 0x3) == ES_CENTER ? Qt::AlignHCenter : (style & 0x3) == ES_RIGHT ? Qt::AlignRight : Qt::AlignLeft);
      // textChanged follows text put in by code as well as typed text, so ReplaceSel leads to
      // EN_CHANGE too.
      QObject::connect(e, &QLineEdit::textChanged, e, [e] { Command(e, EN_CHANGE); });
      e->installEventFilter(new FocusNotifier(e, EN_SETFOCUS, EN_KILLFOCUS));
      return e;
    }
    case DlgClass::kComboBox: {
      auto* c = new QComboBox(parent);
      // Only CBS_DROPDOWN lets the user type; the other kinds just choose from the list.
      c->setEditable((style & 0x3) == CBS_DROPDOWN);
      // activated comes only from a user's choice, and also when the same entry is chosen again.
      QObject::connect(c, &QComboBox::activated, c, [c] { Command(c, CBN_SELCHANGE); });
      c->installEventFilter(new ComboCharForwarder(c));
      c->installEventFilter(new FocusNotifier(c, CBN_SETFOCUS, CBN_KILLFOCUS));
      if (c->isEditable()) QObject::connect(c, &QComboBox::editTextChanged, c, [c] { Command(c, CBN_EDITCHANGE); });
      return c;
    }
    case DlgClass::kListBox: {
      auto* l = new QListWidget(parent);
      l->setItemDelegate(new ListBoxDelegate(l));
      if (style & LBS_EXTENDEDSEL) l->setSelectionMode(QAbstractItemView::ExtendedSelection);
      // Follows the current row, also when the keyboard moves it; SetCurSel blocks the signal.
      QObject::connect(l, &QListWidget::currentRowChanged, l, [l] { Command(l, LBN_SELCHANGE); });
      QObject::connect(l, &QListWidget::itemDoubleClicked, l, [l] { Command(l, LBN_DBLCLK); });
      return l;
    }
    case DlgClass::kProgress: {
      auto* p = new QProgressBar(parent);
      p->setRange(0, 100);
      p->setValue(0);
      p->setTextVisible(false);
      return p;
    }
    case DlgClass::kListCtrl: {
      // An owner-data list is a plain QTreeView on its own model, not a QTreeWidget, so the
      // methods below that need a QTreeWidget refuse it.
      if (style & LVS_OWNERDATA) return MakeOwnerDataList(parent, style);
      auto* t = new QTreeWidget(parent);
      t->setRootIsDecorated(false);
      t->setItemsExpandable(false);
      t->setUniformRowHeights(true);
      // A QTreeWidget starts with one column; this list has none until InsertColumn adds them.
      t->setColumnCount(0);
      t->setSelectionMode(style & LVS_SINGLESEL ? QAbstractItemView::SingleSelection : QAbstractItemView::ExtendedSelection);
      t->setHeaderHidden((style & LVS_NOCOLUMNHEADER) != 0);
      // Headers stay in place until LVS_EX_HEADERDRAGDROP lets them move.
      t->header()->setSectionsMovable(false);
      QObject::connect(t, &QTreeWidget::itemClicked, t, [t](QTreeWidgetItem* item, int column) {
        ListViewNotify(t, NM_CLICK, t->indexOfTopLevelItem(item), column, 0, 0);
      });
      QObject::connect(t, &QTreeWidget::itemDoubleClicked, t, [t](QTreeWidgetItem* item, int column) {
        ListViewNotify(t, NM_DBLCLK, t->indexOfTopLevelItem(item), column, 0, 0);
      });
      // Moving from row 2 to row 5 sends two notifications: first row 2 losing its selected and
      // focused state, then row 5 gaining it.
      QObject::connect(t, &QTreeWidget::currentItemChanged, t, [t](QTreeWidgetItem* now, QTreeWidgetItem* before) {
        if (before) ListViewNotify(t, LVN_ITEMCHANGED, t->indexOfTopLevelItem(before), 0, 0, LVIS_SELECTED | LVIS_FOCUSED);
        if (now) ListViewNotify(t, LVN_ITEMCHANGED, t->indexOfTopLevelItem(now), 0, LVIS_SELECTED | LVIS_FOCUSED, 0);
      });
      QObject::connect(t->header(), &QHeaderView::sectionClicked, t, [t](int column) {
        ListViewNotify(t, LVN_COLUMNCLICK, -1, column, 0, 0);
      });
      QObject::connect(t, &QTreeWidget::itemChanged, t, [t](QTreeWidgetItem* item, int column) {
        // itemChanged reports every kind of change to an item. Only column 0 of a row with a check
        // box can carry a new check state.
        if (column != 0 || !(item->flags() & Qt::ItemIsUserCheckable)) return;
        const bool checked = item->checkState(0) == Qt::Checked;
        if (item->data(0, kCheckedRole).toBool() == checked) return;
        // Stored before the parent is told. The store raises itemChanged again, and that nested
        // call ends at the comparison above because both states now agree.
        item->setData(0, kCheckedRole, checked);
        // State image 1 is the empty box and 2 the ticked one, so ticking a row reports 2 as the
        // new state and 1 as the old.
        ListViewNotify(t, LVN_ITEMCHANGED, t->indexOfTopLevelItem(item), 0, INDEXTOSTATEIMAGEMASK(checked ? 2 : 1),
                       INDEXTOSTATEIMAGEMASK(checked ? 1 : 2));
      });
      t->viewport()->installEventFilter(new RightDoubleClickNotifier(t));
      // A right click anywhere in the list, on a row or below the rows, as a list view reports it.
      t->setContextMenuPolicy(Qt::CustomContextMenu);
      QObject::connect(t, &QWidget::customContextMenuRequested, t, [t](const QPoint& at) {
        QTreeWidgetItem* item = t->itemAt(at);
        ListViewNotify(t, NM_RCLICK, item != nullptr ? t->indexOfTopLevelItem(item) : -1, 0, 0, 0);
      });
      return t;
    }
    case DlgClass::kTabCtrl: {
      auto* tab = new QTabBar(parent);
      tab->setExpanding(false);
      QObject::connect(tab, &QTabBar::currentChanged, tab, [tab] {
        NMHDR hdr{};
        Notify(tab, &hdr, TCN_SELCHANGE);
      });
      // A click on a tab, the current one too.
      QObject::connect(tab, &QTabBar::tabBarClicked, tab, [tab](int index) {
        // The index is -1 when the click hit no tab.
        if (index < 0) return;
        NMHDR hdr{};
        Notify(tab, &hdr, NM_CLICK);
      });
      tab->setContextMenuPolicy(Qt::CustomContextMenu);
      QObject::connect(tab, &QWidget::customContextMenuRequested, tab, [tab] {
        NMHDR hdr{};
        Notify(tab, &hdr, NM_RCLICK);
      });
      return tab;
    }
    case DlgClass::kSpin: {
      auto* s = new QSpinBox(parent);
      s->setRange(0, 100);
      s->setWrapping(false);
      // The spin box's extra state lives in properties of the widget, where both this handler and
      // the CSpinButtonCtrl methods can reach it.
      s->setProperty("shuohe_style", QVariant::fromValue<uint>(style));
      s->setProperty("shuohe_last", 0);
      QObject::connect(s, &QSpinBox::valueChanged, s, [s](int value) {
        // The signal carries only the new value, so the one before it has to be remembered from
        // call to call.
        int before = s->property("shuohe_last").toInt();
        s->setProperty("shuohe_last", value);
        auto* buddy = static_cast<QWidget*>(s->property("shuohe_buddy").value<QObject*>());
        if (buddy && (s->property("shuohe_style").toUInt() & UDS_SETBUDDYINT)) SetWidgetText(buddy, QString::number(value));
        // A range set from high to low runs as on Windows: the up arrow moves towards the lower end.
        const bool reversed = s->property("shuohe_reversed").toBool();
        NMUPDOWN nm{};
        nm.iPos = before;
        // From 5 to 6 the change is 1, or -1 when the range is reversed.
        nm.iDelta = reversed ? before - value : value - before;
        Notify(s, &nm.hdr, UDN_DELTAPOS);
        if (CWnd* parent = ParentOf(s)) {
          // The message has room for 16 bits of the value; GetPos gives the whole of it.
          parent->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(value)), static_cast<LPARAM>(HandleOf(s)));
        }
      });
      return s;
    }
    case DlgClass::kRichEdit: {
      auto* e = new QTextEdit(parent);
      // Pasted text loses its formatting and comes in plain.
      e->setAcceptRichText(false);
      e->setReadOnly((style & ES_READONLY) != 0);
      // A disabled message line keeps its colours: disabled text reads like enabled text.
      QPalette p = e->palette();
      p.setColor(QPalette::Disabled, QPalette::Text, p.color(QPalette::Active, QPalette::Text));
      p.setColor(QPalette::Disabled, QPalette::Base, p.color(QPalette::Active, QPalette::Base));
      e->setPalette(p);
      return e;
    }
    case DlgClass::kBrowser: return MakeTextBrowserWidget(parent);
    case DlgClass::kTreeCtrl: return MakeTreeWidget(parent, style);
    case DlgClass::kDateTime: {
      auto* d = new QDateEdit(QDate::currentDate(), parent);
      d->setCalendarPopup(true);
      d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
      QObject::connect(d, &QDateEdit::dateChanged, d, [d] {
        NMHDR nm{};
        Notify(d, &nm, DTN_DATETIMECHANGE);
      });
      return d;
    }
    case DlgClass::kSlider: {
      auto* s = new QSlider(style & TBS_VERT ? Qt::Vertical : Qt::Horizontal, parent);
      s->setRange(0, 100);
      QObject::connect(s, &QSlider::valueChanged, s, [s](int value) {
        if (CWnd* parent = ParentOf(s)) {
          // The position sent is cut to 16 bits. SetPos and SetRange block the signal, so only
          // moves made on the slider itself are reported.
          parent->SendMessage(s->orientation() == Qt::Vertical ? WM_VSCROLL : WM_HSCROLL,
                              MAKEWPARAM(TB_THUMBPOSITION, static_cast<WORD>(value)), static_cast<LPARAM>(HandleOf(s)));
        }
      });
      return s;
    }
  }
  return nullptr;
}

// Gives the widget behind a CWnd as the wanted type, or null when it is missing or of another
// type. Base types match as well: As<QTreeView> finds both kinds of list, As<QTreeWidget> only the
// one that holds its own items.
template <typename W>
W* As(const CWnd* wnd) {
  return qobject_cast<W*>(WidgetOf(wnd));
}

// Button kinds share one window class and differ in the low four style bits; anything not listed,
// push buttons included, becomes kButton.
DlgClass ButtonClass(DWORD style) {
  switch (style & 0xF) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case 0x5:  // BS_3STATE
    case 0x6:  // BS_AUTO3STATE
      return DlgClass::kCheckBox;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
      return DlgClass::kRadio;
    case BS_GROUPBOX:
      return DlgClass::kGroupBox;
    default:
      return DlgClass::kButton;
  }
}

}  // namespace

BOOL CreateControl(CWnd* wnd, DlgClass cls, LPCSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParent, UINT nID) {
  QWidget* parent = ClientWidgetOf(pParent);
  // A CWnd that already has a window is refused, since it can stand for only one widget at a time.
  if (wnd == nullptr || parent == nullptr || wnd->GetSafeHwnd() != 0) return FALSE;
  QWidget* w = MakeWidget(cls, GbkToQString(lpszCaption), dwStyle | WS_CHILD, parent);
  if (w == nullptr) return FALSE;
  // Tab stops and edits take the focus by Tab and by click; the rest keep the policy their widget
  // came with.
  w->setFocusPolicy(dwStyle & WS_TABSTOP || cls == DlgClass::kEdit ? Qt::StrongFocus : w->focusPolicy());
  bool ok = WndAccess::Attach(wnd, w, 0, dwStyle | WS_CHILD, rect, nID, nullptr, nullptr);
  // A combo box's height reaches down over its dropped list; the box itself is one line high.
  if (ok && cls == DlgClass::kComboBox) w->resize(w->width(), std::min(w->height(), w->sizeHint().height()));
  // The spin box's partner is the control created just before it, so the order of creation
  // matters. Without such a sibling it has none until SetBuddy.
  if (ok && cls == DlgClass::kSpin && (dwStyle & UDS_AUTOBUDDY)) {
    if (QWidget* buddy = PreviousSibling(w)) w->setProperty("shuohe_buddy", QVariant::fromValue<QObject*>(buddy));
  }
  return ok ? TRUE : FALSE;
}

BOOL CButton::Create(LPCSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CreateControl(this, ButtonClass(dwStyle), lpszCaption, dwStyle, rect, pParentWnd, nID);
}

// Draws nothing by itself; an owner-drawn button overrides it.
void CButton::DrawItem(LPDRAWITEMSTRUCT) {}

// Hands a WM_DRAWITEM to this button's own DrawItem and reports it as handled. All other messages
// go on to the base class.
BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (message != WM_DRAWITEM || lParam == 0) return CWnd::OnChildNotify(message, wParam, lParam, pResult);
  DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
  if (pResult) *pResult = TRUE;
  return TRUE;
}

int CButton::GetCheck() const {
  auto* b = As<QAbstractButton>(this);
  return b && b->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}

// Goes through the owning window by control ID, so the ID must be unique among that window's
// controls. Without an owner nothing happens.
void CButton::SetCheck(int nCheck) {
  QWidget* parent = WidgetOf(this) ? WidgetOf(this)->parentWidget() : nullptr;
  CWnd* owner = WndAtOrAbove(parent);
  if (owner) owner->CheckDlgButton(static_cast<int>(GetDlgCtrlID()), static_cast<UINT>(nCheck));
}

BOOL CEdit::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CreateControl(this, DlgClass::kEdit, nullptr, dwStyle, rect, pParentWnd, nID);
}

// Affects single-line edits only. 0, or anything above 32767, sets the limit to 32767.
void CEdit::SetLimitText(UINT nMax) {
  // The limit counts GBK bytes on Windows; Qt counts characters, so it is at most that many.
  if (auto* e = As<QLineEdit>(this)) e->setMaxLength(nMax == 0 || nMax > 32767 ? 32767 : static_cast<int>(nMax));
}

// A multi-line edit has no limit here and gives 0.
UINT CEdit::GetLimitText() const {
  auto* e = As<QLineEdit>(this);
  return e ? static_cast<UINT>(e->maxLength()) : 0;
}

// The character position in the widget's text of a byte position of the window text, where a
// multi-line edit counts CR LF as two bytes; negative: the end.
static int CharPosition(const QWidget* w, const QString& widgetText, int bytes) {
  if (bytes < 0) return static_cast<int>(widgetText.size());
  // In "中a", byte position 2 becomes character 1. In "a", CR LF, "b", byte 3 becomes character 2,
  // because the widget's own text has one line-end character where the window text has two.
  QString head = GbkToQString(QStringToGbk(WidgetText(w)).Left(bytes));
  return static_cast<int>(head.size() - head.count(QLatin1Char('\r')));
}

// Positions are bytes of the window text and a negative one means the end, so SetSel(0, -1)
// selects everything.
void CEdit::SetSel(int nStartChar, int nEndChar, BOOL bNoScroll) {
  if (auto* e = As<QLineEdit>(this)) {
    int start = CharPosition(e, e->text(), nStartChar);
    int end = CharPosition(e, e->text(), nEndChar);
    // setSelection wants a start and a length, not two positions.
    e->setSelection(start, end - start);
  } else if (auto* m = As<QPlainTextEdit>(this)) {
    QString text = m->toPlainText();
    QTextCursor c = m->textCursor();
    // The first call sets the anchor, and the second moves only the cursor, which leaves the text
    // between them selected.
    c.setPosition(CharPosition(m, text, nStartChar));
    c.setPosition(CharPosition(m, text, nEndChar), QTextCursor::KeepAnchor);
    // textCursor() gave a copy, so the edit does not change until the cursor is handed back.
    m->setTextCursor(c);
    if (!bNoScroll) m->ensureCursorVisible();
  }
}

void CEdit::ReplaceSel(LPCSTR lpszNewText, BOOL) {
  QString text = GbkToQString(lpszNewText);
  // Inserting replaces the selected text, or adds at the cursor when nothing is selected. In a
  // multi-line edit CR LF becomes a single LF first, as the widget keeps its line ends.
  if (auto* e = As<QLineEdit>(this)) e->insert(text);
  else if (auto* m = As<QPlainTextEdit>(this)) m->insertPlainText(text.replace(QLatin1String("\r\n"), QLatin1String("\n")));
}

BOOL CEdit::SetReadOnly(BOOL bReadOnly) {
  if (auto* e = As<QLineEdit>(this)) e->setReadOnly(bReadOnly != FALSE);
  else if (auto* m = As<QPlainTextEdit>(this)) m->setReadOnly(bReadOnly != FALSE);
  else return FALSE;
  return TRUE;
}

// A width of 0 wraps the lines at the window's edge; any other value turns wrapping off, and its
// size is not used.
BOOL CEdit::SetTargetDevice(CDC*, long lLineWidth) {
  auto* m = As<QPlainTextEdit>(this);
  if (m == nullptr) return FALSE;
  m->setLineWrapMode(lLineWidth == 0 ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
  return TRUE;
}

BOOL CStatic::Create(LPCSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CreateControl(this, DlgClass::kStatic, lpszText, dwStyle, rect, pParentWnd, nID);
}

BOOL CComboBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CreateControl(this, DlgClass::kComboBox, nullptr, dwStyle, rect, pParentWnd, nID);
}

int CComboBox::AddString(LPCSTR lpszString) { return InsertString(-1, lpszString); }

int CComboBox::InsertString(int nIndex, LPCSTR lpszString) {
  auto* c = As<QComboBox>(this);
  if (c == nullptr || nIndex > c->count()) return CB_ERR;
  // This silences the combo box's own signals to the parent. The model inside it still reports the
  // new row, so the display stays right.
  QSignalBlocker block(c);
  int at = nIndex < 0 ? c->count() : nIndex;
  // Sorting applies only when no position was given. The new entry goes after those equal to it,
  // ignoring case: "B" added to "A", "b", "C" lands at index 2.
  if (GetStyle() & CBS_SORT && nIndex < 0) {
    CString s(lpszString);
    at = 0;
    while (at < c->count() && QStringToGbk(c->itemText(at)).CompareNoCase(s) <= 0) ++at;
  }
  c->insertItem(at, GbkToQString(lpszString));
  // Qt selects the first entry put into an empty list of this kind; a Windows combo box stays
  // without a selection until one is made.
  if (!c->isEditable() && c->count() == 1) c->setCurrentIndex(-1);
  return at;
}

// Returns the number of entries left.
int CComboBox::DeleteString(UINT nIndex) {
  auto* c = As<QComboBox>(this);
  if (c == nullptr || static_cast<int>(nIndex) >= c->count()) return CB_ERR;
  QSignalBlocker block(c);
  c->removeItem(static_cast<int>(nIndex));
  return c->count();
}

void CComboBox::ResetContent() {
  if (auto* c = As<QComboBox>(this)) {
    QSignalBlocker block(c);
    c->clear();
  }
}

int CComboBox::GetCount() const {
  auto* c = As<QComboBox>(this);
  return c ? c->count() : CB_ERR;
}

int CComboBox::GetCurSel() const {
  auto* c = As<QComboBox>(this);
  return c ? c->currentIndex() : CB_ERR;
}

// An index out of range clears the selection and returns CB_ERR, so a deliberate SetCurSel(-1)
// returns CB_ERR as well.
int CComboBox::SetCurSel(int nSelect) {
  auto* c = As<QComboBox>(this);
  if (c == nullptr) return CB_ERR;
  QSignalBlocker block(c);
  if (nSelect < 0 || nSelect >= c->count()) {
    c->setCurrentIndex(-1);
    return CB_ERR;
  }
  c->setCurrentIndex(nSelect);
  return nSelect;
}

// The length returned is in GBK bytes, so two Chinese characters count 4.
int CComboBox::GetLBText(int nIndex, CString& rString) const {
  auto* c = As<QComboBox>(this);
  if (c == nullptr || nIndex < 0 || nIndex >= c->count()) return CB_ERR;
  rString = QStringToGbk(c->itemText(nIndex));
  return rString.GetLength();
}

int CComboBox::FindStringExact(int nIndexStart, LPCSTR lpszFind) const {
  auto* c = As<QComboBox>(this);
  if (c == nullptr) return CB_ERR;
  CString find(lpszFind);
  for (int k = 1; k <= c->count(); ++k) {
    // The search begins after the start index and wraps round to it: starting from 2 among 4
    // entries it looks at 3, 0, 1, 2. A negative start looks from 0 upwards. An empty list never
    // reaches this division.
    int i = (nIndexStart + k) % c->count();
    if (nIndexStart < 0) i = k - 1;
    if (QStringToGbk(c->itemText(i)).CompareNoCase(find) == 0) return i;
  }
  return CB_ERR;
}

int CComboBox::SetItemData(int nIndex, DWORD_PTR dwItemData) {
  auto* c = As<QComboBox>(this);
  if (c == nullptr || nIndex < 0 || nIndex >= c->count()) return CB_ERR;
  c->setItemData(nIndex, QVariant::fromValue<qulonglong>(dwItemData), kDataRole);
  return 0;
}

DWORD_PTR CComboBox::GetItemData(int nIndex) const {
  auto* c = As<QComboBox>(this);
  // An entry without data gives 0, while a bad index gives CB_ERR as an unsigned value, so a
  // stored value equal to that cannot be told from a failure.
  if (c == nullptr || nIndex < 0 || nIndex >= c->count()) return static_cast<DWORD_PTR>(CB_ERR);
  return static_cast<DWORD_PTR>(c->itemData(nIndex, kDataRole).toULongLong());
}

BOOL CListBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CreateControl(this, DlgClass::kListBox, nullptr, dwStyle, rect, pParentWnd, nID);
}

int CListBox::AddString(LPCSTR lpszItem) { return InsertString(-1, lpszItem); }

int CListBox::InsertString(int nIndex, LPCSTR lpszItem) {
  auto* l = As<QListWidget>(this);
  if (l == nullptr || nIndex > l->count()) return LB_ERR;
  // Only the list widget's signals are held back, so LBN_SELCHANGE is not sent; its model still
  // tells the view of the new row.
  QSignalBlocker block(l);
  int at = nIndex < 0 ? l->count() : nIndex;
  if (GetStyle() & LBS_SORT && nIndex < 0) {
    // After the last entry not above the new one, found by halving: a list of thousands filled one
    // entry at a time would otherwise compare every entry with every other.
    CString s(lpszItem);
    int low = 0, high = l->count();
    while (low < high) {
      const int mid = low + (high - low) / 2;
      const QListWidgetItem* item = l->item(mid);
      const QVariant bytes = item->data(kBytesRole);
      // Adding "c" to A, C, C, E compares with the entry at 2, which is equal, then with E at 3,
      // which is above, and ends at 3. This needs the list to be sorted already. An entry without
      // stored bytes is compared by its converted text.
      const int order = bytes.isValid() ? s.CompareNoCase(bytes.toByteArray().constData()) : s.CompareNoCase(QStringToGbk(item->text()));
      if (order >= 0) low = mid + 1;
      else high = mid;
    }
    at = low;
  }
  auto* item = new QListWidgetItem(GbkToQString(lpszItem));
  // The bytes are copied beside the shown text, so GetText returns exactly what was given; a null
  // item is kept as an empty one.
  item->setData(kBytesRole, QByteArray(lpszItem != nullptr ? lpszItem : ""));
  l->insertItem(at, item);
  return at;
}

int CListBox::DeleteString(UINT nIndex) {
  auto* l = As<QListWidget>(this);
  if (l == nullptr || static_cast<int>(nIndex) >= l->count()) return LB_ERR;
  QSignalBlocker block(l);
  // takeItem gives up the list's ownership, so the entry has to be deleted here.
  delete l->takeItem(static_cast<int>(nIndex));
  return l->count();
}

void CListBox::ResetContent() {
  if (auto* l = As<QListWidget>(this)) {
    QSignalBlocker block(l);
    l->clear();
  }
}

int CListBox::GetCount() const {
  auto* l = As<QListWidget>(this);
  return l ? l->count() : LB_ERR;
}

int CListBox::GetCurSel() const {
  auto* l = As<QListWidget>(this);
  return l ? l->currentRow() : LB_ERR;
}

int CListBox::SetCurSel(int nSelect) {
  auto* l = As<QListWidget>(this);
  if (l == nullptr) return LB_ERR;
  QSignalBlocker block(l);
  // Both cases clear the current row, but a negative index is a request to do so and returns 0,
  // while one past the end returns LB_ERR.
  if (nSelect < 0 || nSelect >= l->count()) {
    l->setCurrentRow(-1);
    return nSelect < 0 ? 0 : LB_ERR;
  }
  l->setCurrentRow(nSelect);
  return nSelect;
}

int CListBox::GetSelCount() const {
  auto* l = As<QListWidget>(this);
  return l ? static_cast<int>(l->selectedItems().size()) : LB_ERR;
}

// Writes the selected rows in ascending order and stops at nMaxItems, so the array needs room for
// no more than that.
int CListBox::GetSelItems(int nMaxItems, int* rgIndex) const {
  auto* l = As<QListWidget>(this);
  if (l == nullptr || rgIndex == nullptr) return LB_ERR;
  int n = 0;
  for (int i = 0; i < l->count() && n < nMaxItems; ++i)
    if (l->item(i)->isSelected()) rgIndex[n++] = i;
  return n;
}

// A negative index selects or deselects all entries. The parent is not told in either case.
int CListBox::SetSel(int nIndex, BOOL bSelect) {
  auto* l = As<QListWidget>(this);
  if (l == nullptr || nIndex >= l->count()) return LB_ERR;
  QSignalBlocker block(l);
  if (nIndex < 0) {
    for (int i = 0; i < l->count(); ++i) l->item(i)->setSelected(bSelect != FALSE);
  } else {
    l->item(nIndex)->setSelected(bSelect != FALSE);
  }
  return 0;
}

int CListBox::GetText(int nIndex, CString& rString) const {
  auto* l = As<QListWidget>(this);
  if (l == nullptr || nIndex < 0 || nIndex >= l->count()) return LB_ERR;
  // The bytes the entry was given, as a list box keeps them; a search reads entry after entry.
  const QVariant bytes = l->item(nIndex)->data(kBytesRole);
  rString = bytes.isValid() ? CString(bytes.toByteArray().constData()) : QStringToGbk(l->item(nIndex)->text());
  return rString.GetLength();
}

int CListBox::SetItemData(int nIndex, DWORD_PTR dwItemData) {
  auto* l = As<QListWidget>(this);
  if (l == nullptr || nIndex < 0 || nIndex >= l->count()) return LB_ERR;
  // An entry's data is never shown: the view need not hear of it, which in a list of thousands
  // costs more than keeping it.
  QSignalBlocker block(l->model());
  l->item(nIndex)->setData(kDataRole, QVariant::fromValue<qulonglong>(dwItemData));
  return 0;
}

// Gives 0 for an entry whose data was never set, and LB_ERR as an unsigned value for a bad index.
DWORD_PTR CListBox::GetItemData(int nIndex) const {
  auto* l = As<QListWidget>(this);
  if (l == nullptr || nIndex < 0 || nIndex >= l->count()) return static_cast<DWORD_PTR>(LB_ERR);
  return static_cast<DWORD_PTR>(l->item(nIndex)->data(kDataRole).toULongLong());
}

namespace {

// Null for a null list and for one that draws with another delegate, so the callers need only one
// check.
ListBoxDelegate* DelegateOf(QListWidget* l) { return l ? dynamic_cast<ListBoxDelegate*>(l->itemDelegate()) : nullptr; }

}  // namespace

// The index is ignored, as the list has one height for all rows. More than 255 is refused, and 0
// returns to the height the style gives.
int CListBox::SetItemHeight(int, UINT cyItemHeight) {
  auto* l = As<QListWidget>(this);
  ListBoxDelegate* d = DelegateOf(l);
  if (d == nullptr || cyItemHeight > 255) return LB_ERR;
  d->height = static_cast<int>(cyItemHeight);
  // Makes the view ask sizeHint again; the rows it has already laid out would otherwise keep their
  // old height.
  l->doItemsLayout();
  return 0;
}

int CListBox::GetItemHeight(int) const {
  auto* l = As<QListWidget>(this);
  ListBoxDelegate* d = DelegateOf(l);
  if (d == nullptr) return LB_ERR;
  // With no height set, the answer is the height of a line in the list's font.
  return d->height > 0 ? d->height : l->fontMetrics().height();
}

// With no stops listed, the delegate uses its default spacing of 48 pixels.
BOOL CListBox::SetTabStops() { return SetTabStops(0, nullptr); }

// A single stop is repeated across the whole line.
BOOL CListBox::SetTabStops(const int& cxEachStop) { return SetTabStops(1, &cxEachStop); }

BOOL CListBox::SetTabStops(int nTabStops, const int* rgTabStops) {
  auto* l = As<QListWidget>(this);
  ListBoxDelegate* d = DelegateOf(l);
  // The stops replace the earlier ones and are kept in pixels: 32 and 80 units become 48 and 120.
  // NextStop takes the first one past the text, so they should be in ascending order.
  if (d == nullptr || nTabStops < 0 || (nTabStops > 0 && rgTabStops == nullptr)) return FALSE;
  d->stops.clear();
  // Dialog units across are a quarter of the dialog font's 6-pixel character.
  for (int i = 0; i < nTabStops; ++i) d->stops.push_back(rgTabStops[i] * 6 / 4);
  l->viewport()->update();
  return TRUE;
}

BOOL CProgressCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CreateControl(this, DlgClass::kProgress, nullptr, dwStyle, rect, pParentWnd, nID);
}

void CProgressCtrl::SetRange32(int nLower, int nUpper) {
  if (auto* p = As<QProgressBar>(this)) p->setRange(nLower, nUpper);
}

int CProgressCtrl::SetPos(int nPos) {
  auto* p = As<QProgressBar>(this);
  if (p == nullptr) return 0;
  int old = p->value();
  // A QProgressBar ignores a value outside its range, so without the clamp the bar would not move
  // at all.
  p->setValue(std::clamp(nPos, p->minimum(), p->maximum()));
  return old;
}

int CProgressCtrl::GetPos() const {
  auto* p = As<QProgressBar>(this);
  return p ? p->value() : 0;
}

// Returns the position before the move, as SetPos does.
int CProgressCtrl::OffsetPos(int nPos) { return SetPos(GetPos() + nPos); }

int CProgressCtrl::SetStep(int nStep) {
  int old = m_nStep;
  m_nStep = nStep;
  return old;
}

int CProgressCtrl::StepIt() {
  auto* p = As<QProgressBar>(this);
  if (p == nullptr) return 0;
  int old = p->value();
  // In a range of 0 to 100, a step of 10 from 95 gives 105, which becomes 0 + 5 = 5.
  int next = old + m_nStep;
  // The bar starts over when a step passes the end, as on Windows.
  if (next > p->maximum()) next = p->minimum() + (next - p->maximum());
  // Still needed after the wrap: a step longer than the range, or a negative one, can land outside
  // it.
  p->setValue(std::clamp(next, p->minimum(), p->maximum()));
  return old;
}

namespace {

// The remembered state is reset along with the visible one, so that the next change of the row is
// not mistaken for a click on its box.
void ShowCheckBox(QTreeWidgetItem* item, bool show) {
  if (show) {
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Unchecked);
    item->setData(0, kCheckedRole, false);
  } else {
    item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
    // The box is drawn as long as the item has a check state, so clearing the flag alone would
    // leave it on screen.
    item->setData(0, Qt::CheckStateRole, QVariant());
    item->setData(0, kCheckedRole, QVariant());
  }
}

}  // namespace

BOOL CListCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CreateControl(this, DlgClass::kListCtrl, nullptr, dwStyle, rect, pParentWnd, nID);
}

DWORD CListCtrl::SetExtendedStyle(DWORD dwNewStyle) {
  DWORD old = m_dwExStyle;
  m_dwExStyle = dwNewStyle;
  if (auto* t = As<QTreeView>(this)) {
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Columns keep their numbers when dragged: only the order shown changes.
    t->header()->setSectionsMovable((dwNewStyle & LVS_EX_HEADERDRAGDROP) != 0);
  }
  // The rows are touched only when the check box bit itself changes; setting the same style again
  // would otherwise clear all the ticks.
  if (auto* t = As<QTreeWidget>(this); t != nullptr && ((old ^ dwNewStyle) & LVS_EX_CHECKBOXES)) {
    QSignalBlocker block(t);
    for (int r = 0; r < t->topLevelItemCount(); ++r) ShowCheckBox(t->topLevelItem(r), (dwNewStyle & LVS_EX_CHECKBOXES) != 0);
  }
  return old;
}

int CListCtrl::InsertColumn(int nCol, LPCSTR lpszColumnHeading, int nFormat, int nWidth, int) {
  // An owner-data list has no cells to move, so its model just takes a new heading. In both kinds
  // a position past the last column means the end, and a negative one is refused.
  if (OwnerDataModel* rows = OwnerData(As<QTreeView>(this)); rows != nullptr && nCol >= 0) {
    const int at = std::min(nCol, rows->columnCount({}));
    const Qt::Alignment align = nFormat == LVCFMT_RIGHT ? Qt::AlignRight : nFormat == LVCFMT_CENTER ? Qt::AlignHCenter : Qt::AlignLeft;
    rows->InsertColumn(at, GbkToQString(lpszColumnHeading), static_cast<int>(align | Qt::AlignVCenter));
    if (nWidth >= 0) As<QTreeView>(this)->setColumnWidth(at, nWidth);
    return at;
  }
  auto* t = As<QTreeWidget>(this);
  if (t == nullptr || nCol < 0) return -1;
  int count = t->columnCount();
  int at = std::min(nCol, count);
  QTreeWidgetItem* header = t->headerItem();
  // QTreeWidget can only add a column at its right end. The headings are collected with the new
  // one in its place, a column is added, and the texts are then moved along by hand.
  QStringList titles;
  std::vector<int> aligns;
  for (int i = 0; i < count; ++i) {
    titles << header->text(i);
    aligns.push_back(header->textAlignment(i));
  }
  titles.insert(at, GbkToQString(lpszColumnHeading));
  Qt::Alignment align = nFormat == LVCFMT_RIGHT ? Qt::AlignRight : nFormat == LVCFMT_CENTER ? Qt::AlignHCenter : Qt::AlignLeft;
  aligns.insert(aligns.begin() + at, static_cast<int>(align | Qt::AlignVCenter));
  t->setColumnCount(count + 1);
  for (int r = 0; r < t->topLevelItemCount(); ++r) {
    QTreeWidgetItem* item = t->topLevelItem(r);
    // Goes from right to left so that no text is overwritten before it is copied. Inserting at 1
    // into three columns copies 2 to 3, then 1 to 2, and then empties 1.
    for (int c = count; c > at; --c) item->setText(c, item->text(c - 1));
    item->setText(at, QString());
  }
  for (int i = 0; i <= count; ++i) {
    header->setText(i, titles[i]);
    header->setTextAlignment(i, Qt::Alignment(aligns[static_cast<size_t>(i)]));
  }
  // A negative width leaves the view's default.
  if (nWidth >= 0) t->setColumnWidth(at, nWidth);
  return at;
}

BOOL CListCtrl::DeleteColumn(int nCol) {
  auto* t = As<QTreeWidget>(this);
  if (t == nullptr || nCol < 0 || nCol >= t->columnCount()) return FALSE;
  int count = t->columnCount();
  QTreeWidgetItem* header = t->headerItem();
  // Moves the texts one column to the left, starting at the gap, and then drops the last column,
  // which is now a duplicate. Deleting column 1 of four copies 2 to 1 and 3 to 2.
  for (int c = nCol; c + 1 < count; ++c) {
    header->setText(c, header->text(c + 1));
    for (int r = 0; r < t->topLevelItemCount(); ++r) t->topLevelItem(r)->setText(c, t->topLevelItem(r)->text(c + 1));
  }
  t->setColumnCount(count - 1);
  return TRUE;
}

// Asks the model, which works for both kinds of list.
int CListCtrl::GetColumnCount() const {
  auto* t = As<QTreeView>(this);
  return t ? t->model()->columnCount() : 0;
}

BOOL CListCtrl::SetColumnWidth(int nCol, int cx) {
  auto* t = As<QTreeView>(this);
  if (t == nullptr || nCol < 0 || nCol >= t->model()->columnCount()) return FALSE;
  t->setColumnWidth(nCol, cx);
  return TRUE;
}

int CListCtrl::GetColumnWidth(int nCol) const {
  auto* t = As<QTreeView>(this);
  return t && nCol >= 0 && nCol < t->model()->columnCount() ? t->columnWidth(nCol) : 0;
}

int CListCtrl::InsertItem(int nItem, LPCSTR lpszItem) {
  auto* t = As<QTreeWidget>(this);
  if (t == nullptr || nItem < 0) return -1;
  // Filling the list sends the parent no notifications. A position past the end appends, so the
  // returned index may be lower than the one asked for.
  QSignalBlocker block(t);
  int at = std::min(nItem, t->topLevelItemCount());
  auto* item = new QTreeWidgetItem;
  item->setText(0, GbkToQString(lpszItem));
  QTreeWidgetItem* header = t->headerItem();
  // The alignment is stored in each item, not in the column, so a new row has to copy it from the
  // header.
  for (int c = 0; c < t->columnCount(); ++c) item->setTextAlignment(c, Qt::Alignment(header->textAlignment(c)));
  if (m_dwExStyle & LVS_EX_CHECKBOXES) ShowCheckBox(item, true);
  t->insertTopLevelItem(at, item);
  return at;
}

BOOL CListCtrl::DeleteItem(int nItem) {
  auto* t = As<QTreeWidget>(this);
  if (t == nullptr || nItem < 0 || nItem >= t->topLevelItemCount()) return FALSE;
  QSignalBlocker block(t);
  delete t->takeTopLevelItem(nItem);
  return TRUE;
}

BOOL CListCtrl::DeleteAllItems() {
  if (OwnerDataModel* rows = OwnerData(As<QTreeView>(this))) {
    rows->SetRows(0);
    return TRUE;
  }
  auto* t = As<QTreeWidget>(this);
  if (t == nullptr) return FALSE;
  QSignalBlocker block(t);
  t->clear();
  return TRUE;
}

int CListCtrl::GetItemCount() const {
  if (OwnerDataModel* rows = OwnerData(As<QTreeView>(this))) return rows->Rows();
  auto* t = As<QTreeWidget>(this);
  return t ? t->topLevelItemCount() : 0;
}

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCSTR lpszText) {
  auto* t = As<QTreeWidget>(this);
  // A list without columns still accepts column 0, since InsertItem stores a row's text there in
  // any case.
  if (t == nullptr || nItem < 0 || nItem >= t->topLevelItemCount() || nSubItem < 0 || nSubItem >= std::max(1, t->columnCount())) {
    return FALSE;
  }
  t->topLevelItem(nItem)->setText(nSubItem, GbkToQString(lpszText));
  return TRUE;
}

CString CListCtrl::GetItemText(int nItem, int nSubItem) const {
  if (OwnerDataModel* rows = OwnerData(As<QTreeView>(this))) {
    if (nItem < 0 || nItem >= rows->Rows() || nSubItem < 0 || nSubItem >= rows->columnCount({})) return CString();
    // An owner-data list stores no texts, so this sends LVN_GETDISPINFO to the parent, as drawing
    // the cell does.
    return QStringToGbk(rows->data(rows->index(nItem, nSubItem), Qt::DisplayRole).toString());
  }
  auto* t = As<QTreeWidget>(this);
  if (t == nullptr || nItem < 0 || nItem >= t->topLevelItemCount() || nSubItem < 0) return CString();
  return QStringToGbk(t->topLevelItem(nItem)->text(nSubItem));
}

BOOL CListCtrl::SetItemData(int nItem, DWORD_PTR dwData) {
  auto* t = As<QTreeWidget>(this);
  if (t == nullptr || nItem < 0 || nItem >= t->topLevelItemCount()) return FALSE;
  // This raises itemChanged as well, but its handler sees an unchanged check state and sends
  // nothing.
  t->topLevelItem(nItem)->setData(0, kDataRole, QVariant::fromValue<qulonglong>(dwData));
  return TRUE;
}

DWORD_PTR CListCtrl::GetItemData(int nItem) const {
  auto* t = As<QTreeWidget>(this);
  // The 0 for a bad row is also what a row without data gives.
  if (t == nullptr || nItem < 0 || nItem >= t->topLevelItemCount()) return 0;
  return static_cast<DWORD_PTR>(t->topLevelItem(nItem)->data(0, kDataRole).toULongLong());
}

BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask) {
  auto* t = As<QTreeWidget>(this);
  if (t == nullptr || nItem < -1 || nItem >= t->topLevelItemCount()) return FALSE;
  // The parent hears nothing of changes made here, unlike those the user makes. Row -1 stands for
  // all rows.
  QSignalBlocker block(t);
  for (int i = nItem < 0 ? 0 : nItem; i < (nItem < 0 ? t->topLevelItemCount() : nItem + 1); ++i) {
    QTreeWidgetItem* item = t->topLevelItem(i);
    // A single-selection list keeps one selected row whoever selects it.
    const bool select = (nMask & LVIS_SELECTED) && (nState & LVIS_SELECTED);
    // With row -1 and a single-selection list, each pass clears the one before, so the last row
    // ends up selected.
    if (select && t->selectionMode() == QAbstractItemView::SingleSelection) t->clearSelection();
    if (nMask & LVIS_SELECTED) item->setSelected((nState & LVIS_SELECTED) != 0);
    // NoUpdate moves the focus without touching the selection, which the line above has already
    // settled as the mask asks.
    if ((nMask & LVIS_FOCUSED) && (nState & LVIS_FOCUSED)) t->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
  }
  return TRUE;
}

UINT CListCtrl::GetItemState(int nItem, UINT nMask) const {
  auto* t = As<QTreeWidget>(this);
  if (t == nullptr || nItem < 0 || nItem >= t->topLevelItemCount()) return 0;
  QTreeWidgetItem* item = t->topLevelItem(nItem);
  UINT state = (item->isSelected() ? LVIS_SELECTED : 0) | (t->currentItem() == item ? LVIS_FOCUSED : 0);
  return state & nMask;
}

// Looks strictly after nItem, so -1 starts at the first row. Without LVNI_SELECTED the very next
// row is returned; -1 means there are no more.
int CListCtrl::GetNextItem(int nItem, int nFlags) const {
  auto* t = As<QTreeWidget>(this);
  if (t == nullptr) return -1;
  for (int i = nItem + 1; i < t->topLevelItemCount(); ++i) {
    if (!(nFlags & LVNI_SELECTED) || t->topLevelItem(i)->isSelected()) return i;
  }
  return -1;
}

int CListCtrl::GetSelectedCount() const {
  int n = 0;
  for (int i = GetNextItem(-1, LVNI_SELECTED); i >= 0; i = GetNextItem(i, LVNI_SELECTED)) ++n;
  return n;
}

// The mark is the current row, whether or not it is selected.
int CListCtrl::GetSelectionMark() const {
  auto* t = As<QTreeWidget>(this);
  return t && t->currentItem() ? t->indexOfTopLevelItem(t->currentItem()) : -1;
}

// The position is the row number plus one stored in a pointer, since row 0 would otherwise look
// like the null that ends the walk. It must never be dereferenced.
PositionTag* CListCtrl::GetFirstSelectedItemPosition() const {
  int i = GetNextItem(-1, LVNI_SELECTED);
  return i < 0 ? nullptr : reinterpret_cast<PositionTag*>(static_cast<uintptr_t>(i + 1));
}

int CListCtrl::GetNextSelectedItem(PositionTag*& pos) const {
  if (pos == nullptr) return -1;
  // With rows 0 and 3 selected the walk starts at position 1: this returns 0 and moves on to 4,
  // and the next call returns 3 and sets null. The next row is searched before the caller acts on
  // this one, so deleting rows on the way shifts what the position means.
  int i = static_cast<int>(reinterpret_cast<uintptr_t>(pos)) - 1;
  int next = GetNextItem(i, LVNI_SELECTED);
  pos = next < 0 ? nullptr : reinterpret_cast<PositionTag*>(static_cast<uintptr_t>(next + 1));
  return i;
}

BOOL CListCtrl::GetCheck(int nItem) const {
  auto* t = As<QTreeWidget>(this);
  if (t == nullptr || nItem < 0 || nItem >= t->topLevelItemCount()) return FALSE;
  return t->topLevelItem(nItem)->checkState(0) == Qt::Checked;
}

// Needs LVS_EX_CHECKBOXES. The signals are not blocked here, so a real change reaches the parent
// as LVN_ITEMCHANGED, just as a click does.
BOOL CListCtrl::SetCheck(int nItem, BOOL bCheck) {
  auto* t = As<QTreeWidget>(this);
  if (t == nullptr || nItem < 0 || nItem >= t->topLevelItemCount() || !(m_dwExStyle & LVS_EX_CHECKBOXES)) return FALSE;
  t->topLevelItem(nItem)->setCheckState(0, bCheck ? Qt::Checked : Qt::Unchecked);
  return TRUE;
}

// Works only for a list made with LVS_OWNERDATA; the others get their count from their items.
BOOL CListCtrl::SetItemCountEx(int nItems, DWORD) {
  OwnerDataModel* rows = OwnerData(As<QTreeView>(this));
  if (rows == nullptr || nItems < 0) return FALSE;
  rows->SetRows(nItems);
  return TRUE;
}

BOOL CListCtrl::EnsureVisible(int nItem, BOOL) {
  if (OwnerDataModel* rows = OwnerData(As<QTreeView>(this))) {
    if (nItem < 0 || nItem >= rows->Rows()) return FALSE;
    As<QTreeView>(this)->scrollTo(rows->index(nItem, 0));
    return TRUE;
  }
  auto* t = As<QTreeWidget>(this);
  if (t == nullptr || nItem < 0 || nItem >= t->topLevelItemCount()) return FALSE;
  t->scrollToItem(t->topLevelItem(nItem));
  return TRUE;
}

BOOL CTabCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CreateControl(this, DlgClass::kTabCtrl, nullptr, dwStyle, rect, pParentWnd, nID);
}

int CTabCtrl::InsertItem(int nItem, LPCSTR lpszItem) { return InsertItem(nItem, lpszItem, 0); }

int CTabCtrl::InsertItem(int nItem, LPCSTR lpszItem, LPARAM lParam) {
  auto* tab = As<QTabBar>(this);
  if (tab == nullptr || nItem < 0) return -1;
  // Qt makes the first tab of an empty bar the current one; blocked, that sends no TCN_SELCHANGE.
  QSignalBlocker block(tab);
  const int at = tab->insertTab(std::min(nItem, tab->count()), GbkToQString(lpszItem));
  tab->setTabData(at, QVariant::fromValue<qlonglong>(lParam));
  return at;
}

BOOL CTabCtrl::SetItem(int nItem, LPCSTR lpszItem, LPARAM lParam) {
  auto* tab = As<QTabBar>(this);
  if (tab == nullptr || nItem < 0 || nItem >= tab->count()) return FALSE;
  tab->setTabText(nItem, GbkToQString(lpszItem));
  tab->setTabData(nItem, QVariant::fromValue<qlonglong>(lParam));
  return TRUE;
}

CString CTabCtrl::GetItemText(int nItem) const {
  auto* tab = As<QTabBar>(this);
  if (tab == nullptr || nItem < 0 || nItem >= tab->count()) return CString();
  return QStringToGbk(tab->tabText(nItem));
}

LPARAM CTabCtrl::GetItemData(int nItem) const {
  auto* tab = As<QTabBar>(this);
  if (tab == nullptr || nItem < 0 || nItem >= tab->count()) return 0;
  return static_cast<LPARAM>(tab->tabData(nItem).toLongLong());
}

BOOL CTabCtrl::GetItemRect(int nItem, LPRECT lpRect) const {
  auto* tab = As<QTabBar>(this);
  if (tab == nullptr || lpRect == nullptr || nItem < 0 || nItem >= tab->count()) return FALSE;
  // The right and bottom of a RECT lie one past the last pixel, while QRect::right() is the last
  // pixel itself. A tab at 0 that is 50 wide needs 50, not 49, so width and height are added
  // instead.
  const QRect r = tab->tabRect(nItem);
  *lpRect = CRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
  return TRUE;
}

// -1 when the point is on no tab.
int CTabCtrl::HitTest(CPoint point) const {
  auto* tab = As<QTabBar>(this);
  return tab ? tab->tabAt(QPoint(point.x, point.y)) : -1;
}

BOOL CTabCtrl::DeleteItem(int nItem) {
  auto* tab = As<QTabBar>(this);
  if (tab == nullptr || nItem < 0 || nItem >= tab->count()) return FALSE;
  QSignalBlocker block(tab);
  tab->removeTab(nItem);
  return TRUE;
}

BOOL CTabCtrl::DeleteAllItems() {
  auto* tab = As<QTabBar>(this);
  if (tab == nullptr) return FALSE;
  // Removing the current tab makes Qt select another each time; the block keeps these steps from
  // the parent.
  QSignalBlocker block(tab);
  while (tab->count() > 0) tab->removeTab(0);
  return TRUE;
}

int CTabCtrl::GetItemCount() const {
  auto* tab = As<QTabBar>(this);
  return tab ? tab->count() : 0;
}

int CTabCtrl::GetCurSel() const {
  auto* tab = As<QTabBar>(this);
  return tab ? tab->currentIndex() : -1;
}

// Returns the tab selected before, or -1 when the index is bad and nothing changed. No
// TCN_SELCHANGE is sent.
int CTabCtrl::SetCurSel(int nItem) {
  auto* tab = As<QTabBar>(this);
  if (tab == nullptr || nItem < 0 || nItem >= tab->count()) return -1;
  QSignalBlocker block(tab);
  int old = tab->currentIndex();
  tab->setCurrentIndex(nItem);
  return old;
}

BOOL CSpinButtonCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CreateControl(this, DlgClass::kSpin, nullptr, dwStyle, rect, pParentWnd, nID);
}

void CSpinButtonCtrl::SetRange32(int nLower, int nUpper) {
  auto* s = As<QSpinBox>(this);
  if (s == nullptr) return;
  QSignalBlocker block(s);
  // QSpinBox needs the lower number first, so a range given as 100 to 0 is stored as 0 to 100 with
  // the reversed mark set.
  s->setRange(std::min(nLower, nUpper), std::max(nLower, nUpper));
  s->setProperty("shuohe_reversed", nLower > nUpper);
  // The new range may have moved the value while signals were blocked. With the value at 0, a
  // range of 5 to 10 makes it 5, and the next change must be measured from there.
  s->setProperty("shuohe_last", s->value());
}

void CSpinButtonCtrl::GetRange32(int& nLower, int& nUpper) const {
  auto* s = As<QSpinBox>(this);
  nLower = s ? s->minimum() : 0;
  nUpper = s ? s->maximum() : 0;
  // Gives back the limits in the order SetRange32 received them.
  if (s != nullptr && s->property("shuohe_reversed").toBool()) std::swap(nLower, nUpper);
}

int CSpinButtonCtrl::SetPos(int nPos) {
  auto* s = As<QSpinBox>(this);
  if (s == nullptr) return 0;
  int old = s->value();
  {
    QSignalBlocker block(s);
    s->setValue(nPos);
    // Read back rather than taken from nPos, because the spin box keeps the value within its
    // range.
    s->setProperty("shuohe_last", s->value());
  }
  // The change handler normally writes the buddy's text, but it was blocked above, so it is done
  // here.
  auto* buddy = static_cast<QWidget*>(s->property("shuohe_buddy").value<QObject*>());
  if (buddy && (s->property("shuohe_style").toUInt() & UDS_SETBUDDYINT)) SetWidgetText(buddy, QString::number(s->value()));
  return old;
}

int CSpinButtonCtrl::GetPos() const {
  auto* s = As<QSpinBox>(this);
  return s ? s->value() : 0;
}

CWnd* CSpinButtonCtrl::SetBuddy(CWnd* pWndBuddy) {
  auto* s = As<QSpinBox>(this);
  if (s == nullptr) return nullptr;
  // Read before the property is overwritten, as the caller gets the previous buddy.
  CWnd* old = GetBuddy();
  s->setProperty("shuohe_buddy", QVariant::fromValue<QObject*>(WidgetOf(pWndBuddy)));
  return old;
}

CWnd* CSpinButtonCtrl::GetBuddy() const {
  auto* s = As<QSpinBox>(this);
  return s ? WndOfWidget(static_cast<QWidget*>(s->property("shuohe_buddy").value<QObject*>())) : nullptr;
}

BOOL CSliderCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CreateControl(this, DlgClass::kSlider, nullptr, dwStyle, rect, pParentWnd, nID);
}

void CSliderCtrl::SetRange(int nMin, int nMax, BOOL) {
  if (auto* s = As<QSlider>(this)) {
    // A narrower range can move the slider; the block keeps that from reaching the parent as a
    // scroll message.
    QSignalBlocker block(s);
    s->setRange(nMin, nMax);
  }
}

int CSliderCtrl::GetRangeMin() const {
  auto* s = As<QSlider>(this);
  return s ? s->minimum() : 0;
}

int CSliderCtrl::GetRangeMax() const {
  auto* s = As<QSlider>(this);
  return s ? s->maximum() : 0;
}

void CSliderCtrl::SetPos(int nPos) {
  if (auto* s = As<QSlider>(this)) {
    // Only the user's moves send scroll messages, so a handler that calls SetPos does not set off
    // another one.
    QSignalBlocker block(s);
    s->setValue(nPos);
  }
}

int CSliderCtrl::GetPos() const {
  auto* s = As<QSlider>(this);
  return s ? s->value() : 0;
}

void CSliderCtrl::SetTicFreq(int nFreq) {
  if (auto* s = As<QSlider>(this)) {
    s->setTickInterval(nFreq);
    // A frequency of 0 or less hides the ticks.
    s->setTickPosition(nFreq > 0 ? QSlider::TicksBelow : QSlider::NoTicks);
  }
}

// Returns the previous size, or 0 when there is no slider.
int CSliderCtrl::SetPageSize(int nSize) {
  auto* s = As<QSlider>(this);
  if (s == nullptr) return 0;
  int old = s->pageStep();
  s->setPageStep(nSize);
  return old;
}

int CSliderCtrl::SetLineSize(int nSize) {
  auto* s = As<QSlider>(this);
  if (s == nullptr) return 0;
  int old = s->singleStep();
  s->setSingleStep(nSize);
  return old;
}
