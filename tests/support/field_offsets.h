// Tables of packed-record field offsets, checked against the numbers a file or peer locates them by.
#pragma once

#include <cstddef>

struct FieldCase {
  const char* name;
  size_t offset;
  size_t expected;
};

#define FIELD(rec, member, off) {#rec "." #member, offsetof(rec, member), off}
