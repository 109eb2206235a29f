/*
 * Answers run-time type tests by following base-class links up to CObject's null.
 */
#include "pages/object_base.h"

const CObjectClass CObject::classCObject = {"CObject", nullptr, nullptr};

BOOL CObjectClass::IsDerivedFrom(const CObjectClass* pBase) const {
  for (const CObjectClass* c = this; c != nullptr; c = c->m_pBaseClass)
    if (c == pBase) return TRUE;
  return FALSE;
}
