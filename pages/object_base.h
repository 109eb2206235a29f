// CObject with run-time classes, CArchive over a CFile and standard cursor handles: the least the
// panes need while the platform layer does not carry them.
#pragma once

#include <cstdint>

#include "platform/afx/file.h"
#include "platform/afx/types.h"

class CDocument;
class CObject;

struct CObjectClass {
  const char* m_lpszClassName;
  CObject* (*m_pfnCreateObject)();  // NULL for classes that are not created by class
  const CObjectClass* m_pBaseClass;

  CObject* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
  BOOL IsDerivedFrom(const CObjectClass* pBase) const;
};

// Stores or loads the bytes of Serialize; an archive reads or writes its file unbuffered.
class CArchive {
 public:
  enum Mode : UINT { store = 0, load = 1 };
  CArchive(CFile* pFile, UINT nMode) : m_pFile(pFile), m_nMode(nMode) {}

  BOOL IsStoring() const { return m_nMode == store; }
  BOOL IsLoading() const { return m_nMode == load; }
  // TRUE when all bytes were written.
  BOOL Write(const void* lpBuf, UINT nMax) { return m_pFile->Write(lpBuf, nMax); }
  // The number of bytes read, fewer at the end of the file.
  UINT Read(void* lpBuf, UINT nMax) { return m_pFile->Read(lpBuf, nMax); }

  CDocument* m_pDocument = nullptr;  // handed to what is loaded

 private:
  CFile* m_pFile;
  UINT m_nMode;
};

class CObject {
 public:
  virtual ~CObject() = default;
  virtual const CObjectClass* GetRuntimeClass() const { return &classCObject; }
  virtual void Serialize(CArchive&) {}
  BOOL IsKindOf(const CObjectClass* pClass) const { return GetRuntimeClass()->IsDerivedFrom(pClass); }

  static const CObjectClass classCObject;
};

// Run-time class of a CObject class: DECLARE_OBJECT_CLASS in the class, IMPLEMENT_OBJECT_CLASS in
// its source with the creating function (or nullptr) and the base class.
#define DECLARE_OBJECT_CLASS(class_name)                                   \
 public:                                                                   \
  static const CObjectClass class##class_name;                             \
  const CObjectClass* GetRuntimeClass() const override { return &class##class_name; }

#define IMPLEMENT_OBJECT_CLASS(class_name, base_class_name, create)        \
  const CObjectClass class_name::class##class_name = {#class_name, create, \
                                                      &base_class_name::class##base_class_name};

#define OBJECT_CLASS(class_name) (&class_name::class##class_name)

// A cursor handle names one standard cursor; the window layer turns it into a real cursor.
struct CursorTag;
using HCURSOR = const CursorTag*;

constexpr int IDC_ARROW = 32512;
constexpr int IDC_SIZENWSE = 32642;
constexpr int IDC_SIZENESW = 32643;
constexpr int IDC_SIZEWE = 32644;
constexpr int IDC_SIZENS = 32645;

// One fixed handle per standard cursor id.
inline HCURSOR LoadStandardCursor(int idc) {
  return reinterpret_cast<HCURSOR>(static_cast<uintptr_t>(idc));
}
