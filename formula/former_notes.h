// The usage notes of a formula shown in the frame's system-message popup, which the frame installs.
#pragma once

#include <string_view>

class CFormerStore;

// Shows text under title; the frame installs its system-message popup.
using FormerNotesShower = void (*)(const char* text, const char* title);
void InstallFormerNotesShower(FormerNotesShower shower);

// Shows former/<name>.exp titled "<name> 指标用法注释"; nothing when the file cannot be read or no
// popup is installed.
void ShowFormerNotes(const CFormerStore& store, std::string_view name);
