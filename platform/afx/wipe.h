// Overwriting secrets (passwords, one-time codes) in place, so no copy outlives its use; the stores
// are volatile so the compiler cannot drop them as dead.
#pragma once

#include <cstddef>
#include <string>

#include "platform/afx/cstring.h"

void WipeBytes(void* p, size_t n);
// The text's bytes zeroed, then the text emptied.
void WipeSecret(std::string& text);
void WipeSecret(CString& text);
