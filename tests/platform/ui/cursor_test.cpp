/*
 * Checks that cursor handles carry the expected Qt cursor and that SetCursor puts it on the right
 * widget. LoadCursor with a null instance gives a standard shape, and with the resource handle a
 * bitmap cursor from the loaded resources; tests read the handle's cursor member to compare. The
 * last test steers the choice of widget with a mouse event sent to one window and a capture held
 * by another.
 */
#include "platform/ui/cursor.h"
#include "platform/ui/cursor_p.h"
#include "platform/ui/icon.h"
#include "platform/ui/wnd_p.h"
#include "res/resource.h"
#include "res/resource_table.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

TEST(Cursor, StandardIdsAreTheMatchingQtShapes) {
  struct Case {
    UINT id;
    Qt::CursorShape shape;
  } cases[] = {
      {IDC_ARROW, Qt::ArrowCursor},         {IDC_SIZEWE, Qt::SizeHorCursor},   {IDC_SIZENS, Qt::SizeVerCursor},
      {IDC_SIZEALL, Qt::SizeAllCursor},     {IDC_SIZENWSE, Qt::SizeFDiagCursor}, {IDC_SIZENESW, Qt::SizeBDiagCursor},
      {IDC_CROSS, Qt::CrossCursor},         {IDC_IBEAM, Qt::IBeamCursor},      {IDC_HAND, Qt::PointingHandCursor},
      {IDC_WAIT, Qt::WaitCursor},
  };
  for (const Case& c : cases) {
    HCURSOR h = ::LoadCursor(nullptr, c.id);
    ASSERT_NE(h, nullptr) << c.id;
    EXPECT_EQ(h->cursor.shape(), c.shape) << c.id;
    // Loading the same id again must return the same handle, so handles can be compared to tell
    // cursors apart.
    EXPECT_EQ(::LoadCursor(nullptr, c.id), h) << "shared";
  }
  EXPECT_EQ(::LoadCursor(nullptr, 12345), nullptr);
}

TEST(Cursor, ProgramCursorsComeFromTheResourcesWithTheirHotSpots) {
  LoadResources();
  for (UINT id : {IDC_POINT_HAND, IDC_SPLIT_ADD_ROW, IDC_SPLIT_ADD_COL, IDC_SPLIT_ADD_ROW_ONE, IDC_SPLIT_ADD_COL_ONE,
                  IDC_DRAW_TOOL, IDC_DRAW_ERASE_ALL}) {
    HCURSOR h = ::LoadCursor(AfxGetResourceHandle(), id);
    ASSERT_NE(h, nullptr) << id;
    EXPECT_EQ(h->cursor.shape(), Qt::BitmapCursor) << id;
    EXPECT_EQ(h->cursor.pixmap().size(), QSize(16, 16)) << id;
  }
  EXPECT_EQ(::LoadCursor(AfxGetResourceHandle(), IDC_POINT_HAND)->cursor.hotSpot(), QPoint(5, 0));
  // A resource id that equals a standard one still names the resource, and an unknown one nothing.
  EXPECT_EQ(::LoadCursor(AfxGetResourceHandle(), IDC_ARROW), nullptr);
  for (UINT id : {IDI_RISE_MARK, IDI_FALL_MARK, IDI_EXRIGHTS_MARK, IDI_INFO_MARK, IDI_PANE_KIND1, IDI_PANE_KIND2,
                  IDI_FORMULA_ICON3, IDI_FORMULA_ICON4}) {
    EXPECT_NE(LoadIconResource(id), nullptr) << "icon " << id;
  }
}

TEST(Cursor, SetCursorShowsOverTheCaptureElseTheWindowUnderTheMouse) {
  CWnd a, b;
  ASSERT_TRUE(a.CreateEx(0, nullptr, "a", WS_POPUP | WS_VISIBLE, CRect(0, 0, 50, 50), nullptr, 0));
  ASSERT_TRUE(b.CreateEx(0, nullptr, "b", WS_POPUP | WS_VISIBLE, CRect(60, 0, 110, 50), nullptr, 0));
  // Window b starts at x = 60, so its local point (5, 5) is (65, 5) on the screen. The event makes
  // b the window under the mouse without moving the real pointer.
  QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(65, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(WidgetOf(&b), &move);

  HCURSOR we = ::LoadCursor(nullptr, IDC_SIZEWE);
  HCURSOR ns = ::LoadCursor(nullptr, IDC_SIZENS);
  ::SetCursor(we);
  EXPECT_EQ(::SetCursor(we), we) << "returns the cursor set before";
  EXPECT_EQ(WidgetOf(&b)->cursor().shape(), Qt::SizeHorCursor);

  a.SetCapture();
  ::SetCursor(ns);
  EXPECT_EQ(WidgetOf(&a)->cursor().shape(), Qt::SizeVerCursor);
  // The mouse is still over b, but a holds the capture and takes the new shape; b keeps the one it
  // had.
  EXPECT_EQ(WidgetOf(&b)->cursor().shape(), Qt::SizeHorCursor);
  ReleaseCapture();
  ::SetCursor(nullptr);
  // With the capture released the choice falls back to b, although no new mouse event has arrived.
  EXPECT_EQ(WidgetOf(&b)->cursor().shape(), Qt::BlankCursor) << "NULL hides the pointer";
  EXPECT_EQ(::GetCursor(), nullptr);
  a.DestroyWindow();
  b.DestroyWindow();
}
