// CObject and run-time classes: what an object is, what it derives from, and creating one by class.
#pragma once

#include "platform/afx/types.h"

class CArchive;
class CObject;

// A class's name, size, base and maker; IMPLEMENT_DYNAMIC and its kin fill one per class.
struct CRuntimeClass {
  LPCSTR m_lpszClassName;
  int m_nObjectSize;
  UINT m_wSchema;
  CObject* (*m_pfnCreateObject)();  // null for a class without DECLARE_DYNCREATE
  CRuntimeClass* m_pBaseClass;

  // A new object of the class; NULL when the class cannot be created dynamically.
  CObject* CreateObject() const;
  // TRUE for the class itself and every class it derives from.
  BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;
  // The run-time class of that name among the classes linked into the program; NULL when none.
  static CRuntimeClass* FromName(LPCSTR lpszClassName);
};

// Enrols a class for FromName; the IMPLEMENT macros make one per class.
struct AFX_CLASSINIT {
  explicit AFX_CLASSINIT(CRuntimeClass* pNewClass);
};

class CObject {
 public:
  virtual ~CObject() = default;
  virtual CRuntimeClass* GetRuntimeClass() const;
  BOOL IsKindOf(const CRuntimeClass* pClass) const;
  // Stores or loads the object; the base keeps nothing.
  virtual void Serialize(CArchive&) {}

  static CRuntimeClass classCObject;

 protected:
  CObject() = default;
  CObject(const CObject&) = default;
  CObject& operator=(const CObject&) = default;
};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

#define DECLARE_DYNAMIC(class_name)         \
 public:                                    \
  static CRuntimeClass class##class_name;   \
  CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name) \
  DECLARE_DYNAMIC(class_name)         \
  static CObject* CreateObject();

#define AFX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, pfnNew)                                       \
  CRuntimeClass class_name::class##class_name = {#class_name, static_cast<int>(sizeof(class_name)), 0xFFFF, \
                                                 pfnNew, RUNTIME_CLASS(base_class_name)};                   \
  static const AFX_CLASSINIT afx_init_##class_name(&class_name::class##class_name);                            \
  CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
  AFX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)          \
  CObject* class_name::CreateObject() { return new class_name; } \
  AFX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, &class_name::CreateObject)
