// CArray and the typed arrays of MFC, over std::vector with MFC's growth rule.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/afx/cstring.h"
#include "platform/afx/types.h"

namespace afx_detail {

// An index outside the array is a programming fault; going on would read or write memory of
// something else or hand out a made-up element, so it stops the program where it happened.
[[noreturn]] inline void BadIndex(const char* what, int index, int size) {
  std::fprintf(stderr, "CArray::%s: index %d outside an array of %d\n", what, index, size);
  std::abort();
}

}  // namespace afx_detail

// New elements are value-initialised (zero for plain records). GetData stays valid until the
// array grows past the room it holds; room grows by nGrowBy elements, or when nGrowBy is -1 by
// size/8 elements kept within 4..1024.
template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray {
 public:
  CArray() = default;

  int GetSize() const { return static_cast<int>(data_.size()); }
  int GetCount() const { return GetSize(); }
  int GetUpperBound() const { return GetSize() - 1; }
  bool IsEmpty() const { return data_.empty(); }

  // A negative size is ignored; size 0 also gives the memory back.
  void SetSize(int newSize, int growBy = -1) {
    if (growBy >= 0) growBy_ = growBy;
    if (newSize < 0) return;
    if (newSize == 0) {
      std::vector<TYPE>().swap(data_);
      return;
    }
    Reserve(static_cast<size_t>(newSize));
    data_.resize(static_cast<size_t>(newSize));
  }

  void RemoveAll() { SetSize(0); }
  void FreeExtra() { data_.shrink_to_fit(); }

  const TYPE& GetAt(int index) const { return data_[Checked("GetAt", index)]; }
  TYPE& GetAt(int index) { return data_[Checked("GetAt", index)]; }
  void SetAt(int index, ARG_TYPE value) { data_[Checked("SetAt", index)] = value; }
  TYPE& ElementAt(int index) { return data_[Checked("ElementAt", index)]; }
  const TYPE& ElementAt(int index) const { return data_[Checked("ElementAt", index)]; }
  TYPE& operator[](int index) { return data_[Checked("operator[]", index)]; }
  const TYPE& operator[](int index) const { return data_[Checked("operator[]", index)]; }
  TYPE* GetData() { return data_.data(); }
  const TYPE* GetData() const { return data_.data(); }

  void SetAtGrow(int index, ARG_TYPE value) {
    if (index < 0) afx_detail::BadIndex("SetAtGrow", index, GetSize());
    TYPE copy(value);  // value may be an element that growing moves
    if (index >= GetSize()) SetSize(index + 1);
    data_[static_cast<size_t>(index)] = std::move(copy);
  }

  // Returns the index of the new element.
  int Add(ARG_TYPE value) {
    TYPE copy(value);
    Reserve(data_.size() + 1);
    data_.push_back(std::move(copy));
    return GetUpperBound();
  }

  // Returns the index of the first appended element.
  int Append(const CArray& src) {
    int old = GetSize();
    std::vector<TYPE> copy(src.data_);
    Reserve(data_.size() + copy.size());
    data_.insert(data_.end(), copy.begin(), copy.end());
    return old;
  }

  void Copy(const CArray& src) {
    if (&src != this) data_ = src.data_;
  }

  // An index at or past the end first grows the array to it, as in MFC.
  void InsertAt(int index, ARG_TYPE value, int count = 1) {
    if (index < 0) afx_detail::BadIndex("InsertAt", index, GetSize());
    if (count <= 0) return;
    TYPE copy(value);
    if (index > GetSize()) SetSize(index);
    Reserve(data_.size() + static_cast<size_t>(count));
    data_.insert(data_.begin() + index, static_cast<size_t>(count), copy);
  }

  void InsertAt(int startIndex, const CArray* src) {
    if (startIndex < 0) afx_detail::BadIndex("InsertAt", startIndex, GetSize());
    if (!src || src->IsEmpty()) return;
    std::vector<TYPE> copy(src->data_);
    if (startIndex > GetSize()) SetSize(startIndex);
    Reserve(data_.size() + copy.size());
    data_.insert(data_.begin() + startIndex, copy.begin(), copy.end());
  }

  void RemoveAt(int index, int count = 1) {
    if (index < 0 || count < 0 || index > GetSize() - count)
      afx_detail::BadIndex("RemoveAt", index, GetSize());
    data_.erase(data_.begin() + index, data_.begin() + index + count);
  }

 private:
  size_t Checked(const char* what, int index) const {
    if (index < 0 || index >= GetSize()) afx_detail::BadIndex(what, index, GetSize());
    return static_cast<size_t>(index);
  }

  void Reserve(size_t needed) {
    if (needed <= data_.capacity()) return;
    size_t step = static_cast<size_t>(growBy_);
    if (growBy_ <= 0) step = std::clamp<size_t>(data_.size() / 8, 4, 1024);
    data_.reserve(std::max(needed, data_.capacity() + step));
  }

  std::vector<TYPE> data_;
  int growBy_ = -1;
};

class CStringArray : public CArray<CString, const CString&> {};
class CPtrArray : public CArray<void*, void*> {};
class CByteArray : public CArray<BYTE, BYTE> {};
class CWordArray : public CArray<WORD, WORD> {};
class CDWordArray : public CArray<DWORD, DWORD> {};
class CUIntArray : public CArray<UINT, UINT> {};
