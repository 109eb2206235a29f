// ShellExecute: starts a program as a detached process, its arguments passed as a list, never
// through a shell.
#pragma once

#include "platform/ui/wm.h"

// Above 32 when the program started; SE_ERR_FNF when it could not be started.
constexpr INT_PTR SE_ERR_FNF = 2;
INT_PTR ShellExecute(HWND hwnd, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpParameters, LPCSTR lpDirectory,
                     int nShowCmd);
