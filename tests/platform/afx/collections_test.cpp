/*
 * Exercises CArray and its typed variants: growth, insertion, removal, capacity and index checks.
 * Items copies the contents into a vector so a whole sequence can be compared at once, while the
 * capacity tests compare data pointers to detect reallocation. Bad indices are expected to end the
 * process, so they run as death tests.
 */
#include "platform/afx/collections.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Rec {
  int32_t a;
  double b;
  char name[8];
};

std::vector<int> Items(const CArray<int, int>& arr) {
  return std::vector<int>(arr.GetData(), arr.GetData() + arr.GetSize());
}

}  // namespace

TEST(CArray, NewElementsAreValueInitialised) {
  CArray<Rec> arr;
  EXPECT_TRUE(arr.IsEmpty());
  EXPECT_EQ(arr.GetUpperBound(), -1);
  arr.SetSize(3);
  EXPECT_EQ(arr.GetSize(), 3);
  EXPECT_EQ(arr.GetCount(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(arr[i].a, 0);
    EXPECT_EQ(arr[i].b, 0.0);
    EXPECT_EQ(arr[i].name[7], '\0');
  }
  // Shrinking and growing again must give a fresh zero element, not the 7 left in the old storage.
  arr[1].a = 7;
  arr.SetSize(1);
  arr.SetSize(2);
  EXPECT_EQ(arr[1].a, 0);
  arr.SetSize(-1);  // ignored
  EXPECT_EQ(arr.GetSize(), 2);
  arr.RemoveAll();
  EXPECT_TRUE(arr.IsEmpty());
}

TEST(CArray, AddInsertRemove) {
  CArray<int, int> arr;
  EXPECT_EQ(arr.Add(1), 0);
  EXPECT_EQ(arr.Add(4), 1);
  arr.InsertAt(1, 2);
  arr.InsertAt(2, 3, 1);
  EXPECT_EQ(Items(arr), (std::vector<int>{1, 2, 3, 4}));
  arr.InsertAt(0, 0, 2);
  EXPECT_EQ(Items(arr), (std::vector<int>{0, 0, 1, 2, 3, 4}));
  arr.InsertAt(8, 9);  // past the end: grows with zeros first
  EXPECT_EQ(Items(arr), (std::vector<int>{0, 0, 1, 2, 3, 4, 0, 0, 9}));
  arr.RemoveAt(6, 2);
  arr.RemoveAt(0);
  EXPECT_EQ(Items(arr), (std::vector<int>{0, 1, 2, 3, 4, 9}));
  arr.RemoveAt(6, 0);  // nothing at the end
  arr.SetAt(0, -1);
  arr.ElementAt(1) += 10;
  EXPECT_EQ(arr.GetAt(1), 11);
  // The size is 6, so indices 6 and 7 are filled with zeros before 8 lands at index 8.
  arr.SetAtGrow(8, 8);
  EXPECT_EQ(Items(arr), (std::vector<int>{-1, 11, 2, 3, 4, 9, 0, 0, 8}));

  CArray<int, int> other;
  other.Add(100);
  other.Add(200);
  arr.InsertAt(1, &other);
  EXPECT_EQ(arr[1], 100);
  EXPECT_EQ(arr[2], 200);
  // Append returns the index of the first added element, which is the old size: 9 plus the 2 just
  // inserted.
  EXPECT_EQ(arr.Append(other), 11);
  EXPECT_EQ(arr.GetSize(), 13);
  arr.Append(arr);  // appending itself doubles it
  EXPECT_EQ(arr.GetSize(), 26);
  EXPECT_EQ(arr[25], 200);
  arr.Copy(other);
  EXPECT_EQ(Items(arr), (std::vector<int>{100, 200}));
}

TEST(CArray, AddOfOwnElementSurvivesGrowth) {
  CStringArray arr;
  arr.Add("first element, long enough to live on the heap");
  // The argument refers to an element inside the array, so a reallocation could free it before it
  // is copied. Each of the three loops covers another way to grow, giving 1 + 300 strings.
  for (int i = 0; i < 100; ++i) arr.Add(arr[0]);
  for (int i = 0; i < 100; ++i) arr.SetAtGrow(arr.GetSize(), arr[0]);
  for (int i = 0; i < 100; ++i) arr.InsertAt(0, arr[arr.GetUpperBound()]);
  for (int i = 0; i < arr.GetSize(); ++i) ASSERT_TRUE(arr[i] == arr[0]) << i;
  EXPECT_EQ(arr.GetSize(), 301);
}

TEST(CArray, GrowByKeepsDataInPlace) {
  CArray<int, int> arr;
  // The size stays 0 but the growth step becomes 100, so the first Add makes room for all the
  // later ones.
  arr.SetSize(0, 100);
  arr.Add(0);
  const int* data = arr.GetData();
  for (int i = 1; i < 100; ++i) arr.Add(i);
  EXPECT_EQ(arr.GetData(), data);

  CDWordArray big;  // default rule: size/8 room, at most 1024
  // 16000 / 8 is 2000, capped at 1024. The first Add therefore makes room for 17024 elements, and
  // the 1023 that follow fill it without moving the data.
  big.SetSize(16000);
  big.Add(1);
  const DWORD* p = big.GetData();
  for (int i = 0; i < 1023; ++i) big.Add(2);
  EXPECT_EQ(big.GetData(), p);
  big.FreeExtra();
  EXPECT_EQ(big.GetSize(), 17024);
}

TEST(CArray, TypedArrays) {
  CStringArray names;
  names.Add("甲");
  names.Add(CString("乙"));
  EXPECT_TRUE(names[1] == "乙");
  CPtrArray ptrs;
  int x = 0;
  ptrs.Add(&x);
  EXPECT_EQ(ptrs[0], &x);
  CByteArray bytes;
  bytes.SetSize(4);
  bytes[3] = 0xFF;
  EXPECT_EQ(bytes.GetData()[3], 0xFF);
  CWordArray words;
  words.Add(65535);
  CUIntArray uints;
  uints.SetAtGrow(2, 5u);
  EXPECT_EQ(uints[0], 0u);
  EXPECT_EQ(words[0], 65535);
}

TEST(CArrayDeathTest, IndexOutsideStops) {
  CArray<int, int> arr;
  arr.SetSize(2);
  EXPECT_DEATH(arr[2] = 1, "outside");
  EXPECT_DEATH(arr.GetAt(-1), "outside");
  EXPECT_DEATH(arr.SetAt(5, 1), "outside");
  // Index 1 is valid, but two elements from there would end at 3, past the size of 2.
  EXPECT_DEATH(arr.RemoveAt(1, 2), "outside");
  EXPECT_DEATH(arr.SetAtGrow(-1, 1), "outside");
  EXPECT_DEATH(arr.InsertAt(-1, 1), "outside");
}
