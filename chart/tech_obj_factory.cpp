/*
 * Walks the installed rows from the first, so an earlier row wins over a duplicate; when none
 * matches, the fallback gets the name with id -1, or the id with a null name.
 */
#include "chart/tech_obj_factory.h"

#include <cstring>

namespace {

const ST_TechObjMaker* g_makers = nullptr;
int g_makerCount = 0;
TechObjNamedMaker g_fallback = nullptr;

}  // namespace

void InstallTechObjFallback(TechObjNamedMaker make) { g_fallback = make; }

void InstallTechObjMakers(const ST_TechObjMaker* makers, int count) {
  g_makers = makers;
  // A null table or a negative count becomes an empty table, so neither search touches the
  // pointer.
  g_makerCount = makers != nullptr && count > 0 ? count : 0;
}

CTechAnalysisObj* CreateTechObjByName(const char* name, BYTE paneMode) {
  if (name == nullptr) return nullptr;
  for (int i = 0; i < g_makerCount; ++i) {
    const ST_TechObjMaker& m = g_makers[i];
    if (m.name != nullptr && std::strcmp(m.name, name) == 0) return m.make(paneMode);
  }
  return g_fallback != nullptr ? g_fallback(name, -1, paneMode) : nullptr;
}

CTechAnalysisObj* CreateTechObjById(int32_t id, BYTE paneMode) {
  if (id < 0) return nullptr;
  for (int i = 0; i < g_makerCount; ++i) {
    if (g_makers[i].id == id) return g_makers[i].make(paneMode);
  }
  return g_fallback != nullptr ? g_fallback(nullptr, id, paneMode) : nullptr;
}
