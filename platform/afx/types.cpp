/*
 * Holds only compile-time checks: a wrong type width stops the build.
 */
#include "platform/afx/types.h"

static_assert(sizeof(BYTE) == 1 && sizeof(WORD) == 2 && sizeof(DWORD) == 4 && sizeof(BOOL) == 4);
static_assert(sizeof(HWND) == 4, "window handles fit the 32-bit requester fields of records");
