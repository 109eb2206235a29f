/*
 * Checks run-time class data, with lookup by name and creation of objects, and then the order and
 * positions kept by CPtrList and CObList. Three small classes form the tree for the first part:
 * CShape, with CBox and CLine below it. The list tests store numbers disguised as pointers, read
 * back in order with Walk, or the addresses of local objects.
 */
#include "platform/afx/list.h"
#include "platform/afx/object.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Declared without the create variant, so CShape has class data but CreateObject on it returns
// null.
class CShape : public CObject {
  DECLARE_DYNAMIC(CShape)
};
IMPLEMENT_DYNAMIC(CShape, CObject)

class CBox : public CShape {
  DECLARE_DYNCREATE(CBox)

 public:
  int m_nSide = 3;
};
IMPLEMENT_DYNCREATE(CBox, CShape)

class CLine : public CShape {
  DECLARE_DYNCREATE(CLine)
};
IMPLEMENT_DYNCREATE(CLine, CShape)

std::vector<int> Walk(const CPtrList& list, bool backwards = false) {
  std::vector<int> out;
  // GetNext and GetPrev hand back the element at pos and then move pos, which becomes null past
  // the last one and ends the loop.
  for (POSITION pos = backwards ? list.GetTailPosition() : list.GetHeadPosition(); pos;) {
    void* p = backwards ? list.GetPrev(pos) : list.GetNext(pos);
    out.push_back(static_cast<int>(reinterpret_cast<intptr_t>(p)));
  }
  return out;
}

// Turns a number into a pointer that is only compared or converted back, never followed. P(0) is a
// null pointer, which the list stores like any other value.
void* P(intptr_t v) { return reinterpret_cast<void*>(v); }

}  // namespace

TEST(RuntimeClass, KindFollowsTheClassChainOnly) {
  CBox box;
  const CObject& any = box;
  EXPECT_EQ(any.GetRuntimeClass(), RUNTIME_CLASS(CBox));
  EXPECT_TRUE(any.IsKindOf(RUNTIME_CLASS(CBox)));
  EXPECT_TRUE(any.IsKindOf(RUNTIME_CLASS(CShape)));
  EXPECT_TRUE(any.IsKindOf(RUNTIME_CLASS(CObject)));
  EXPECT_FALSE(any.IsKindOf(RUNTIME_CLASS(CLine)));
  EXPECT_FALSE(any.IsKindOf(nullptr));
  EXPECT_STREQ(RUNTIME_CLASS(CBox)->m_lpszClassName, "CBox");
  EXPECT_EQ(RUNTIME_CLASS(CBox)->m_nObjectSize, static_cast<int>(sizeof(CBox)));
}

TEST(RuntimeClass, CreatesOnlyDynCreateClassesByClassAndByName) {
  std::unique_ptr<CObject> made(RUNTIME_CLASS(CBox)->CreateObject());
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CBox)));
  EXPECT_EQ(static_cast<CBox*>(made.get())->m_nSide, 3);
  EXPECT_EQ(RUNTIME_CLASS(CShape)->CreateObject(), nullptr);

  EXPECT_EQ(CRuntimeClass::FromName("CLine"), RUNTIME_CLASS(CLine));
  EXPECT_EQ(CRuntimeClass::FromName("CObject"), RUNTIME_CLASS(CObject));
  EXPECT_EQ(CRuntimeClass::FromName("CNoSuchClass"), nullptr);
  EXPECT_EQ(CRuntimeClass::FromName(nullptr), nullptr);
}

TEST(CPtrList, KeepsOrderThroughInsertsAndRemovals) {
  CPtrList list(10);
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list.GetHeadPosition(), nullptr);
  list.AddTail(P(2));
  list.AddHead(P(1));
  POSITION three = list.AddTail(P(3));
  list.InsertBefore(three, P(25));
  list.InsertAfter(three, P(4));
  list.InsertBefore(nullptr, P(0));  // a null place is the head
  list.InsertAfter(nullptr, P(5));   // and the tail
  EXPECT_EQ(Walk(list), (std::vector<int>{0, 1, 2, 25, 3, 4, 5}));
  EXPECT_EQ(Walk(list, true), (std::vector<int>{5, 4, 3, 25, 2, 1, 0}));
  EXPECT_EQ(list.GetCount(), 7);

  list.RemoveAt(list.Find(P(25)));
  EXPECT_EQ(list.RemoveHead(), P(0));
  EXPECT_EQ(list.RemoveTail(), P(5));
  list.SetAt(list.FindIndex(0), P(10));
  EXPECT_EQ(Walk(list), (std::vector<int>{10, 2, 3, 4}));
  EXPECT_EQ(list.GetHead(), P(10));
  EXPECT_EQ(list.GetTail(), P(4));
  EXPECT_EQ(list.GetAt(list.FindIndex(2)), P(3));
  // Four elements remain, so valid indexes are 0 to 3 and one outside that range gives a null
  // position.
  EXPECT_EQ(list.FindIndex(4), nullptr);
  EXPECT_EQ(list.FindIndex(-1), nullptr);

  // Removing the element being walked is safe once the walk has moved past it.
  for (POSITION pos = list.GetHeadPosition(); pos;) {
    // GetNext advances pos, so the place of the element it returns has to be saved first.
    POSITION at = pos;
    if (list.GetNext(pos) == P(2)) list.RemoveAt(at);
  }
  EXPECT_EQ(Walk(list), (std::vector<int>{10, 3, 4}));
  list.RemoveAll();
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list.GetTailPosition(), nullptr);
  list.AddHead(P(7));
  EXPECT_EQ(Walk(list), (std::vector<int>{7}));
}

TEST(CObList, FindsFromAfterAPlace) {
  CBox a, b;
  CObList list;
  list.AddTail(&a);
  POSITION second = list.AddTail(&b);
  list.AddTail(&a);
  POSITION first = list.Find(&a);
  EXPECT_EQ(first, list.GetHeadPosition());
  // A search with a start place begins after it, so passing in the last hit finds the next one; &a
  // is in the list twice.
  EXPECT_EQ(list.Find(&a, first), list.GetTailPosition());
  EXPECT_EQ(list.Find(&b, second), nullptr);
}
