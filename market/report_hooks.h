// What the report page asks of the frame: sending a request stamped for the page, the program's
// request tags and forgetting the keyboard wizard's pick; installed by the frame.
#pragma once

#include <cstdint>

class CWnd;

struct ST_ReportHooks {
  int32_t (*sendViewRequest)(void* request, int32_t length, CWnd* view) = nullptr;
  int16_t (*nextRequestTag)() = nullptr;
  void (*resetCodeInput)() = nullptr;
};
extern ST_ReportHooks g_reportHooks;
