// Windows message numbers and the free message functions: post, send, timers, registered messages.
#pragma once

#include "platform/afx/types.h"

#include <cstddef>

using UINT_PTR = uintptr_t;

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;

// Registered message numbers are handed out in [0xC000, 0xFFFF].
constexpr UINT kFirstRegisteredMessage = 0xC000;
constexpr UINT kLastRegisteredMessage = 0xFFFF;

// Frees a heap payload carried by a posted message.
using MessageDeleter = void (*)(WPARAM wParam, LPARAM lParam);

// Deleter for a payload allocated with `new T` and carried in lParam.
template <typename T>
void DeleteLParam(WPARAM, LPARAM lParam) {
  delete reinterpret_cast<T*>(lParam);
}

// Queues a message for the window on the main thread; callable from any thread. The deleter runs
// exactly once: after the handler returns, or when the message is dropped because the window is
// gone (at post or at delivery) or the application has no event loop (then before this returns).
// FALSE when the window is not alive or no application object exists.
BOOL PostMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, MessageDeleter deleter = nullptr);

// Calls the window procedure and returns its result: directly on the main thread; from another
// thread it waits until the main thread has run it. 0 for a dead window.
LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

BOOL IsWindow(HWND hWnd);

// Delivers WM_TIMER with wParam = nIDEvent to the window every uElapse ms (at least 10) until
// KillTimer or the window's destruction; setting an existing id restarts it. Returns nIDEvent, or 0
// for a dead window or id 0. Expirations that pile up while the main thread is busy coalesce.
UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, std::nullptr_t timerProc = nullptr);
BOOL KillTimer(HWND hWnd, UINT_PTR nIDEvent);

// The same name (ASCII case ignored) always gives the same number in [0xC000, 0xFFFF], in every
// run and whatever the order of registration, unless two names collide; 0 for an empty name.
UINT RegisterWindowMessage(LPCSTR name);
