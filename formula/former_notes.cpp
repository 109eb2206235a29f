/*
 * Loads a formula's notes file and hands its text and title to the installed popup, as pointers
 * that stay valid only during that call.
 */
#include "formula/former_notes.h"

#include <string>

#include "formula/store.h"

namespace {

FormerNotesShower g_shower = nullptr;

}  // namespace

void InstallFormerNotesShower(FormerNotesShower shower) { g_shower = shower; }

void ShowFormerNotes(const CFormerStore& store, std::string_view name) {
  std::string text;
  if (g_shower == nullptr || !CFormerStore::ReadFormerText(store.NotesPath(name), &text, false)) return;
  g_shower(text.c_str(), CFormerStore::NotesTitle(name).c_str());
}
