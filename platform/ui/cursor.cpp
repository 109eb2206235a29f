/*
 * Turns cursor ids into cached Qt cursors and puts the chosen one on a widget. LoadCursor builds
 * an entry on first request, from a Qt shape or a resource template, and later calls get the same
 * pointer. SetCursor records that pointer as current and applies it to a window picked at that
 * moment, so NoteMouseWindow has to be kept up to date by mouse handling.
 */
#include "platform/ui/cursor.h"

#include "platform/ui/cursor_p.h"
#include "platform/ui/icon_p.h"
#include "platform/ui/resource.h"
#include "platform/ui/wnd_p.h"

#include <QImage>
#include <QPixmap>

#include <cstring>
#include <map>
#include <memory>

namespace {

HWND g_mouseWindow = 0;
HCURSOR g_current = nullptr;

// An unknown id also yields the arrow, so only *known tells it apart from IDC_ARROW.
Qt::CursorShape StandardShape(UINT id, bool* known) {
  *known = true;
  switch (id) {
    case IDC_ARROW: return Qt::ArrowCursor;
    case IDC_IBEAM: return Qt::IBeamCursor;
    case IDC_WAIT: return Qt::WaitCursor;
    case IDC_CROSS: return Qt::CrossCursor;
    case IDC_UPARROW: return Qt::UpArrowCursor;
    case IDC_SIZENWSE: return Qt::SizeFDiagCursor;
    case IDC_SIZENESW: return Qt::SizeBDiagCursor;
    case IDC_SIZEWE: return Qt::SizeHorCursor;
    case IDC_SIZENS: return Qt::SizeVerCursor;
    case IDC_SIZEALL: return Qt::SizeAllCursor;
    case IDC_NO: return Qt::ForbiddenCursor;
    case IDC_HAND: return Qt::PointingHandCursor;
    case IDC_APPSTARTING: return Qt::BusyCursor;
    default: *known = false; return Qt::ArrowCursor;
  }
}

}  // namespace

void NoteMouseWindow(HWND hWnd) { g_mouseWindow = hWnd; }

HINSTANCE AfxGetResourceHandle() {
  // Used here only as a non-null marker: LoadCursor compares it with nullptr and does not
  // dereference it.
  static InstanceTag* const kProgram = reinterpret_cast<InstanceTag*>(static_cast<uintptr_t>(0x400000));
  return kProgram;
}

HCURSOR LoadCursor(HINSTANCE hInstance, UINT nID) {
  // Keyed by kind and id: a standard id and a resource id may coincide.
  static std::map<std::pair<bool, UINT>, std::unique_ptr<CursorData>> loaded;
  bool standard = hInstance == nullptr;
  auto key = std::make_pair(standard, nID);
  auto it = loaded.find(key);
  if (it != loaded.end()) return it->second.get();
  auto data = std::make_unique<CursorData>();
  data->id = nID;
  data->standard = standard;
  if (standard) {
    bool known = false;
    Qt::CursorShape shape = StandardShape(nID, &known);
    // Failures return before the emplace, so a missing cursor is looked up again on the next call.
    if (!known) return nullptr;
    data->cursor = QCursor(shape);
  } else {
    const CursorTemplate* t = FindCursorTemplate(nID);
    if (t == nullptr) return nullptr;
    QPixmap pixmap = TemplatePixmap(t->image);
    if (pixmap.isNull()) return nullptr;
    data->cursor = QCursor(pixmap, t->hotX, t->hotY);
  }
  return loaded.emplace(key, std::move(data)).first->second.get();
}

HCURSOR SetCursor(HCURSOR hCursor) {
  HCURSOR old = g_current;
  g_current = hCursor;
  CWnd* target = CWnd::GetCapture();
  if (target == nullptr) target = CWnd::FromHandle(g_mouseWindow);
  // Without a widget only g_current changes; nothing reapplies the cursor later.
  if (QWidget* w = WidgetOf(target)) w->setCursor(hCursor ? hCursor->cursor : QCursor(Qt::BlankCursor));
  return old;
}

HCURSOR GetCursor() { return g_current; }
