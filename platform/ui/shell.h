// ShellExecute: starts an existing executable file as a detached process (no shell, no arguments
// taken from text), opens an http or https address in the browser, or an existing document that
// is not executable with the desktop's program for it; and the user's standard folders.
#pragma once

#include <functional>
#include <string>

#include "platform/ui/wm.h"

// Above 32 when the program started; SE_ERR_FNF when it could not be started.
constexpr INT_PTR SE_ERR_FNF = 2;
// lpParameters is never passed on: a command line from text would be a way to run anything.
INT_PTR ShellExecute(HWND hwnd, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpParameters, LPCSTR lpDirectory,
                     int nShowCmd);

enum class ShellOpenKind { kProgram, kUrl, kDocument };
// Tests see what would be started instead of starting it; an empty sink starts it again.
void SetShellOpenSink(std::function<bool(ShellOpenKind kind, const std::string& target)> sink);

// The folders of programs and desktop entries: the XDG desktop, ~/.local/bin, /usr/local/bin.
std::string DesktopFolder();
std::string UserProgramsFolder();
std::string CommonProgramsFolder();
