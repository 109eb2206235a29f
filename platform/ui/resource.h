// Declarative dialog, menu and bitmap resources: the table types res/ fills, and the lookup by id.
#pragma once

#include "platform/afx/types.h"

// The control kinds a dialog template may hold.
// kRichEdit holds plain text that may be coloured by selection; kDateTime picks a date; kBrowser
// shows HTML (CTextBrowser).
enum class DlgClass { kButton, kEdit, kStatic, kComboBox, kListBox, kCheckBox, kRadio, kGroupBox, kProgress, kListCtrl, kTabCtrl, kSpin, kSlider, kRichEdit, kDateTime, kBrowser, kTreeCtrl };

// Position and size in dialog units (a quarter of the average character width, an eighth of its
// height), as in a Windows resource script.
struct DlgItemTemplate {
  UINT id;
  DlgClass cls;
  const char* caption;  // GBK
  DWORD style;          // WS_ and control styles; WS_CHILD | WS_VISIBLE are implied
  short x, y, cx, cy;
};

struct DialogTemplate {
  UINT id;
  const char* caption;
  DWORD style;
  short cx, cy;
  const DlgItemTemplate* items;
  int count;
  UINT menu = 0;  // the menu table shown as the dialog's menu bar, 0 for none
};

// A flat menu table: an MF_POPUP entry opens a popup that runs to its MF_END entry.
struct MenuItemTemplate {
  UINT flags;  // MF_ flags of menu.h
  UINT id;
  const char* text;  // GBK
};

struct MenuTemplate {
  UINT id;
  const MenuItemTemplate* items;
  int count;
};

// An accelerator: with FVIRTKEY, key is a VK_ code and FSHIFT, FCONTROL, FALT the keys held;
// without it, key is a character.
constexpr BYTE FVIRTKEY = 0x01;
constexpr BYTE FSHIFT = 0x04;
constexpr BYTE FCONTROL = 0x08;
constexpr BYTE FALT = 0x10;

struct ACCEL {
  BYTE fVirt;
  WORD key;
  WORD cmd;
};

struct AcceleratorTable {
  UINT id;
  const ACCEL* items;
  int count;
};

// A small bitmap: one palette index ('0' to '9') per pixel, rows from the top.
struct BitmapTemplate {
  UINT id;
  int width, height;
  const char* pixels;  // width x height characters
  const COLORREF* palette;
  int paletteSize;
};

// A cursor: a picture as an icon draws it ('.' transparent) and the pixel that points.
struct CursorTemplate {
  UINT id;
  int hotX, hotY;
  BitmapTemplate image;
};

struct ResourceTable {
  const DialogTemplate* const* dialogs;
  int dialogCount;
  const MenuTemplate* const* menus;
  int menuCount;
  const AcceleratorTable* const* accelerators;
  int acceleratorCount;
  const BitmapTemplate* const* bitmaps;
  int bitmapCount;
  const BitmapTemplate* const* icons;  // as bitmaps, where a '.' pixel is transparent
  int iconCount;
  const CursorTemplate* const* cursors;
  int cursorCount;
};

// The program's resources; set once at start (the resource library does it), read by id.
void SetResourceTable(const ResourceTable* table);
const DialogTemplate* FindDialogTemplate(UINT id);
const MenuTemplate* FindMenuTemplate(UINT id);
const AcceleratorTable* FindAcceleratorTable(UINT id);
const BitmapTemplate* FindBitmapTemplate(UINT id);
const BitmapTemplate* FindIconTemplate(UINT id);
const CursorTemplate* FindCursorTemplate(UINT id);
