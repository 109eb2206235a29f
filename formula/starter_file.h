// Starter formula files: a formula's source preceded by "//@" lines that give its record and header.
#pragma once

#include <string>
#include <string_view>

#include "formula/store.h"

// Fills edit (name, kind, description, parameters, display attributes, source, notes) from the text of
// a starter file, already in GBK. Lines "//@name", "//@kind", "//@desc", "//@param name min max default
// [note]", "//@overlay n", "//@decimals c", "//@refs v...", "//@notes text" (repeatable); every other
// line is source. False with a reason when a line does not fit its field.
bool ParseStarterFormula(std::string_view text, FormerEdit* edit, std::string* error);

// UTF-8 to GBK; false when a character has no GBK form.
bool Utf8ToGbk(std::string_view utf8, std::string* gbk);
