/*
 * Pins down what a CDrawObj does on its own: where its handles and hit areas lie, which moves it
 * accepts, whom it tells about them and how it is stored. The tests build an object over a small
 * rectangle, act on it and read its public members back. MoveTo is given no view here, so a move
 * is reported through the document in m_pDocument, which a recording view watches. The
 * serialisation tests go through a real file in a temporary folder, so the byte layout is checked
 * along with the round trip.
 */
#include "pages/draw_obj.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "pages/draw_title.h"
#include "pages/formatters.h"
#include "platform/ui/frame.h"
#include "tests/support/temp_dir.h"

namespace {

class RecordingView : public CView {
 public:
  void OnUpdate(CView* sender, LPARAM hint, CObject* object) override {
    updates.push_back({sender, hint, object});
  }
  struct Update {
    CView* sender;
    LPARAM hint;
    CObject* object;
  };
  std::vector<Update> updates;
};

}  // namespace

TEST(DrawObj, StartsAtItsRectangleWithEverythingElseZero) {
  CDrawObj obj(CRect(10, 20, 110, 70));
  EXPECT_EQ(obj.m_position, CRect(10, 20, 110, 70));
  EXPECT_EQ(obj.m_rcLayout, obj.m_position);
  EXPECT_EQ(obj.m_rcInvalid, obj.m_position);
  EXPECT_EQ(obj.m_sizeMin, CSize(0, 0));
  EXPECT_EQ(obj.m_wStyle, 0);
  EXPECT_EQ(obj.m_pDocument, nullptr);
  EXPECT_EQ(obj.m_byKind, 0);
  EXPECT_TRUE(obj.IsVisible());
  EXPECT_EQ(obj.GetHandleCount(), 8);
}

TEST(DrawObj, HandlesTheirCursorsAndHandleMoves) {
  // Handles run clockwise from the top left corner: odd numbers are corners and even ones are edge
  // middles. A corner moves two edges, an edge middle only its own: handle 2 dragged to (10, 5)
  // sets the top to 5 and ignores the 10.
  struct Case {
    int n;
    CPoint point;
    UINT cursor;
    CPoint moveTo;
    CRect moved;
  } cases[] = {
      {1, {0, 0}, IDC_SIZENWSE, {10, 5}, {10, 5, 100, 50}},
      {2, {50, 0}, IDC_SIZENS, {10, 5}, {0, 5, 100, 50}},
      {3, {100, 0}, IDC_SIZENESW, {120, 5}, {0, 5, 120, 50}},
      {4, {100, 25}, IDC_SIZEWE, {120, 5}, {0, 0, 120, 50}},
      {5, {100, 50}, IDC_SIZENWSE, {120, 60}, {0, 0, 120, 60}},
      {6, {50, 50}, IDC_SIZENS, {70, 80}, {0, 0, 100, 80}},
      {7, {0, 50}, IDC_SIZENESW, {10, 60}, {10, 0, 100, 60}},
      {8, {0, 25}, IDC_SIZEWE, {10, 60}, {10, 0, 100, 50}},
  };
  for (const Case& c : cases) {
    CDrawObj obj(CRect(0, 0, 100, 50));
    EXPECT_EQ(obj.GetHandle(c.n), c.point) << c.n;
    EXPECT_EQ(obj.GetHandleCursor(c.n), ::LoadCursor(nullptr, c.cursor)) << c.n;
    // The square reaches 3 units each way from the handle's point.
    EXPECT_EQ(obj.GetHandleRect(c.n, nullptr), CRect(c.point.x - 3, c.point.y - 3, c.point.x + 3, c.point.y + 3));
    obj.MoveHandleTo(c.n, c.moveTo.x, c.moveTo.y, nullptr);
    EXPECT_EQ(obj.m_position, c.moved) << c.n;
  }
  CDrawObj obj(CRect(0, 0, 100, 50));
  EXPECT_EQ(obj.GetHandleCursor(0), nullptr);
  EXPECT_EQ(obj.GetHandleCursor(9), nullptr);
}

TEST(DrawObj, HitTestFindsHandlesOrTheInside) {
  CDrawObj obj(CRect(0, 0, 100, 50));
  // With bit 1 set in flags, only handles count and the result is the handle's number, so the
  // centre (50, 25) gives 0. Without it, the result is 1 for a point inside. The right and bottom
  // edges are outside in both modes: 97 still hits handle 5 and 103 does not, and (100, 50) misses
  // the rectangle while (0, 0) hits it.
  struct Case {
    int x, y, flags, hit;
  } cases[] = {
      {99, 49, 1, 5},   {97, 47, 33, 5},  {103, 53, 1, 0}, {96, 50, 1, 0},  {50, 25, 1, 0},
      {-3, -3, 1, 1},   {50, 2, 1, 2},    {50, 25, 0x100, 1}, {0, 0, 0, 1}, {100, 50, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(obj.HitTest(c.x, c.y, nullptr, c.flags), c.hit) << c.x << "," << c.y;
}

TEST(DrawObj, MoveToRefusesTheSameRectangleAndSizesBelowTheMinimum) {
  CDrawObj obj(CRect(0, 0, 100, 50));
  obj.m_sizeMin = CSize(40, 20);
  // The cases share one object, so their order matters: the last repeats the rectangle the fourth
  // has just set. That one is 40 by 20, exactly the minimum, and is accepted; 39 wide or 19 high
  // is refused.
  struct Case {
    CRect to;
    BOOL moved;
  } cases[] = {
      {{0, 0, 100, 50}, FALSE}, {{0, 0, 39, 50}, FALSE}, {{0, 0, 100, 19}, FALSE},
      {{5, 5, 45, 25}, TRUE},   {{5, 5, 45, 25}, FALSE},
  };
  CRect at = obj.m_position;
  for (const Case& c : cases) {
    EXPECT_EQ(obj.MoveTo(&c.to, nullptr), c.moved) << c.to.right;
    if (c.moved) at = c.to;
    EXPECT_EQ(obj.m_position, at);
  }
  // The top left corner stays put: (5, 5) plus 60 by 30 ends at (65, 35).
  CSize size(60, 30);
  obj.SetSize(&size, nullptr);
  EXPECT_EQ(obj.m_position, CRect(5, 5, 65, 35));
}

TEST(DrawObj, WithoutAViewAMoveUpdatesTheDocumentBeforeAndAfter) {
  CDocument doc;
  RecordingView view;
  doc.AddView(&view);
  CDrawObj obj(CRect(0, 0, 100, 50));
  obj.m_pDocument = &doc;
  CRect to(10, 10, 60, 60);
  EXPECT_TRUE(obj.MoveTo(&to, nullptr));
  ASSERT_EQ(view.updates.size(), 2u);
  // A null sender means that UpdateAllViews leaves no view out.
  for (const auto& u : view.updates) {
    EXPECT_EQ(u.sender, nullptr);
    EXPECT_EQ(u.hint, 1);
    EXPECT_EQ(u.object, &obj);
  }
  doc.RemoveView(&view);
}

TEST(DrawObj, IntersectsNormalisedRectanglesUnlessItNeverIntersects) {
  CDrawObj obj(CRect(100, 50, 0, 0));  // reversed
  // Once normalised, this is (40, 20, 60, 40), inside the object's (0, 0, 100, 50).
  CRect reversed(60, 40, 40, 20);
  CRect apart(200, 200, 300, 300);
  EXPECT_TRUE(obj.Intersects(&reversed));
  EXPECT_FALSE(obj.Intersects(&apart));
  obj.m_wStyle = DOS_NO_INTERSECT;
  EXPECT_FALSE(obj.Intersects(&reversed));
}

TEST(DrawObj, FormatValueWritesTwoMarksWhenAsked) {
  CDrawObj obj(CRect(0, 0, 1, 1));
  char b[FORMAT_TEXT_SIZE];
  obj.FormatValue(-250, -100, 100, 2, b, sizeof b);
  EXPECT_STREQ(b, "-2.50");
  obj.m_byFlags = DOF_CHANGE_MARKS;
  obj.FormatValue(-250, -100, 100, 2, b, sizeof b);
  EXPECT_STREQ(b, "--2.50");
}

TEST(DrawObj, RunTimeClasses) {
  CObject* made = RUNTIME_CLASS(CDrawObj)->CreateObject();
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CDrawObj)));
  EXPECT_FALSE(made->IsKindOf(RUNTIME_CLASS(CDrawTitle)));
  delete made;
  CTitleStrip strip(CRect(0, 0, 1, 1), "", nullptr, 0);
  EXPECT_TRUE(strip.IsKindOf(RUNTIME_CLASS(CDrawTitle)));
  EXPECT_TRUE(strip.IsKindOf(RUNTIME_CLASS(CObject)));
  EXPECT_STREQ(strip.GetRuntimeClass()->m_lpszClassName, "CTitleStrip");
}

TEST(DrawObjSerialize, RoundTripOf26LittleEndianBytes) {
  TempDir dir;
  std::string path = dir.File("pane.bin");
  CDrawObj stored(CRect(-5, 20, 300, 0x01020304));
  stored.m_sizeMin = CSize(40, 30);
  stored.m_wStyle = 0x8003;
  {
    CFile f;
    ASSERT_TRUE(f.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
    CArchive ar(&f, CArchive::store);
    stored.Serialize(ar);
  }
  ASSERT_EQ(std::filesystem::file_size(path), 26u);
  CFile f;
  ASSERT_TRUE(f.Open(path.c_str(), CFile::modeRead));
  unsigned char bytes[26];
  ASSERT_EQ(f.Read(bytes, 26), 26u);
  // Four 32-bit edges take bytes 0 to 15, the minimum size bytes 16 to 23 and the style word the
  // last two.
  EXPECT_EQ(bytes[0], 0xFB);  // -5
  EXPECT_EQ(bytes[12], 0x04);  // bottom, low byte first
  EXPECT_EQ(bytes[15], 0x01);
  EXPECT_EQ(bytes[24], 0x03);
  EXPECT_EQ(bytes[25], 0x80);

  // The raw read left the file at its end.
  f.SeekToBegin();
  CDocument doc;
  CArchive ar(&f, CArchive::load);
  ar.m_pDocument = &doc;
  CDrawObj loaded;
  loaded.Serialize(ar);
  EXPECT_EQ(loaded.m_position, stored.m_position);
  EXPECT_EQ(loaded.m_rcInvalid, stored.m_position);
  EXPECT_EQ(loaded.m_sizeMin, CSize(40, 30));
  EXPECT_EQ(loaded.m_wStyle, 0x8003);
  EXPECT_EQ(loaded.m_pDocument, &doc);
}

TEST(DrawObjSerialize, ACutRecordChangesNothing) {
  TempDir dir;
  std::string path = dir.File("cut.bin");
  {
    CFile f;
    ASSERT_TRUE(f.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
    // One byte short of a record: the position and minimum size are complete in the file, and only
    // the style word is cut. Even so, nothing may be taken over, not even the archive's document.
    unsigned char bytes[25];
    std::memset(bytes, 0x11, sizeof bytes);
    ASSERT_TRUE(f.Write(bytes, sizeof bytes));
  }
  CFile f;
  ASSERT_TRUE(f.Open(path.c_str(), CFile::modeRead));
  CDocument doc;
  CArchive ar(&f, CArchive::load);
  ar.m_pDocument = &doc;
  CDrawObj obj(CRect(1, 2, 3, 4));
  obj.Serialize(ar);
  EXPECT_EQ(obj.m_position, CRect(1, 2, 3, 4));
  EXPECT_EQ(obj.m_wStyle, 0);
  EXPECT_EQ(obj.m_pDocument, nullptr);
}
