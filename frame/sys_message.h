// The frame's rotating system-message popups and the text-file viewer built on them.
#pragma once

#include "platform/ui/wnd.h"

// Three popups in turn: the same text as the visible current one shows nothing (0); a fourth
// message replaces one. NULL title: "系统消息". The popups belong to pOwner (NULL: the main frame).
BOOL ShowSysMessage(const char* text, const char* title, int mode, CWnd* pOwner = nullptr);
// The whole file as a system message; "打开文件失败!" or "文件太长!" (more than maxLen bytes) as
// message boxes, returning 0.
BOOL ShowTextFile(const char* title, const char* path, int maxLen, int mode, CWnd* pOwner = nullptr);
