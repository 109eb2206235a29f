/*
 * Lets a class be found by name, compared by ancestry and created at run time. Static
 * AFX_CLASSINIT objects append class descriptors to one list, which FromName searches in order.
 * Ancestry follows the m_pBaseClass links instead and ends at CObject's null base.
 */
#include "platform/afx/object.h"

#include <cstring>
#include <vector>

namespace {

// Filled during static initialisation, read afterwards only.
std::vector<CRuntimeClass*>& Classes() {
  // Built on first use, because static initialisers in different files enrol classes in an
  // unspecified order.
  static std::vector<CRuntimeClass*> classes;
  return classes;
}

}  // namespace

CRuntimeClass CObject::classCObject = {"CObject", static_cast<int>(sizeof(CObject)), 0xFFFF, nullptr, nullptr};
static const AFX_CLASSINIT g_initCObject(&CObject::classCObject);

AFX_CLASSINIT::AFX_CLASSINIT(CRuntimeClass* pNewClass) { Classes().push_back(pNewClass); }

CObject* CRuntimeClass::CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const {
  if (pBaseClass == nullptr) return FALSE;
  for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass) {
    // Identity is the descriptor's address, not its name.
    if (c == pBaseClass) return TRUE;
  }
  return FALSE;
}

CRuntimeClass* CRuntimeClass::FromName(LPCSTR lpszClassName) {
  if (lpszClassName == nullptr) return nullptr;
  for (CRuntimeClass* c : Classes()) {
    if (std::strcmp(c->m_lpszClassName, lpszClassName) == 0) return c;
  }
  return nullptr;
}

CRuntimeClass* CObject::GetRuntimeClass() const { return RUNTIME_CLASS(CObject); }

BOOL CObject::IsKindOf(const CRuntimeClass* pClass) const { return GetRuntimeClass()->IsDerivedFrom(pClass); }
