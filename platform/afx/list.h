// CPtrList and CObList: MFC's doubly linked lists of pointers, walked by POSITION.
#pragma once

#include "platform/afx/object.h"
#include "platform/afx/types.h"

// A place in a list (or another container); NULL is before the first and after the last.
struct PositionTag;
using POSITION = PositionTag*;

namespace afx_detail {

// The list of one element type. A POSITION is the address of an element's node and stays valid
// until that element is removed; walking with a removed element's POSITION is a fault.
template <class TYPE>
class PointerList {
 public:
  // MFC allocates nodes in blocks of nBlockSize; here each node is its own allocation.
  explicit PointerList(int nBlockSize = 10) { (void)nBlockSize; }
  PointerList(const PointerList&) = delete;
  PointerList& operator=(const PointerList&) = delete;
  ~PointerList() { RemoveAll(); }

  int GetCount() const { return count_; }
  int GetSize() const { return count_; }
  BOOL IsEmpty() const { return count_ == 0; }

  // Head and tail of a non-empty list.
  TYPE& GetHead() { return head_->data; }
  TYPE GetHead() const { return head_->data; }
  TYPE& GetTail() { return tail_->data; }
  TYPE GetTail() const { return tail_->data; }

  TYPE RemoveHead() {
    Node* n = head_;
    TYPE v = n->data;
    Unlink(n);
    return v;
  }
  TYPE RemoveTail() {
    Node* n = tail_;
    TYPE v = n->data;
    Unlink(n);
    return v;
  }

  POSITION AddHead(TYPE newElement) { return InsertBefore(ToPos(head_), newElement); }
  POSITION AddTail(TYPE newElement) { return InsertAfter(ToPos(tail_), newElement); }
  void RemoveAll() {
    while (head_) Unlink(head_);
  }

  POSITION GetHeadPosition() const { return ToPos(head_); }
  POSITION GetTailPosition() const { return ToPos(tail_); }
  // The element at rPosition; rPosition moves to the next (or previous) one, NULL past the end.
  TYPE& GetNext(POSITION& rPosition) {
    Node* n = FromPos(rPosition);
    rPosition = ToPos(n->next);
    return n->data;
  }
  TYPE GetNext(POSITION& rPosition) const {
    Node* n = FromPos(rPosition);
    rPosition = ToPos(n->next);
    return n->data;
  }
  TYPE& GetPrev(POSITION& rPosition) {
    Node* n = FromPos(rPosition);
    rPosition = ToPos(n->prev);
    return n->data;
  }
  TYPE GetPrev(POSITION& rPosition) const {
    Node* n = FromPos(rPosition);
    rPosition = ToPos(n->prev);
    return n->data;
  }
  TYPE& GetAt(POSITION position) { return FromPos(position)->data; }
  TYPE GetAt(POSITION position) const { return FromPos(position)->data; }
  void SetAt(POSITION pos, TYPE newElement) { FromPos(pos)->data = newElement; }
  void RemoveAt(POSITION position) { Unlink(FromPos(position)); }

  // A NULL position inserts at the head (InsertBefore) or the tail (InsertAfter).
  POSITION InsertBefore(POSITION position, TYPE newElement) {
    Node* at = FromPos(position);
    Node* n = new Node{newElement, nullptr, nullptr};
    if (at) Link(n, at->prev, at);
    else Link(n, nullptr, head_);
    return ToPos(n);
  }
  POSITION InsertAfter(POSITION position, TYPE newElement) {
    Node* at = FromPos(position);
    Node* n = new Node{newElement, nullptr, nullptr};
    if (at) Link(n, at, at->next);
    else Link(n, tail_, nullptr);
    return ToPos(n);
  }

  // The first element equal to searchValue after startAfter (from the head when NULL); NULL when none.
  POSITION Find(TYPE searchValue, POSITION startAfter = nullptr) const {
    Node* n = startAfter ? FromPos(startAfter)->next : head_;
    for (; n; n = n->next) {
      if (n->data == searchValue) return ToPos(n);
    }
    return nullptr;
  }
  // The nIndex-th element from the head; NULL when nIndex is outside the list.
  POSITION FindIndex(int nIndex) const {
    if (nIndex < 0 || nIndex >= count_) return nullptr;
    Node* n = head_;
    while (nIndex-- > 0) n = n->next;
    return ToPos(n);
  }

 private:
  struct Node {
    TYPE data;
    Node* prev;
    Node* next;
  };

  static POSITION ToPos(Node* n) { return reinterpret_cast<POSITION>(n); }
  static Node* FromPos(POSITION p) { return reinterpret_cast<Node*>(p); }

  // Places n between prev and next (null at an end of the list).
  void Link(Node* n, Node* prev, Node* next) {
    n->prev = prev;
    n->next = next;
    if (prev) prev->next = n;
    else head_ = n;
    if (next) next->prev = n;
    else tail_ = n;
    ++count_;
  }

  void Unlink(Node* n) {
    if (n->prev) n->prev->next = n->next;
    else head_ = n->next;
    if (n->next) n->next->prev = n->prev;
    else tail_ = n->prev;
    --count_;
    delete n;
  }

  Node* head_ = nullptr;
  Node* tail_ = nullptr;
  int count_ = 0;
};

}  // namespace afx_detail

class CPtrList : public CObject, public afx_detail::PointerList<void*> {
 public:
  using PointerList::PointerList;
};

// Holds CObject pointers; the list never deletes what they point to.
class CObList : public CObject, public afx_detail::PointerList<CObject*> {
 public:
  using PointerList::PointerList;
};
