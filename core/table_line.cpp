/*
 * Fills in the descriptors behind a draw table's columns and rows, and looks them up or frees them
 * in their array. InitTitled passes through InitField, which sets every field, so a used
 * descriptor can be initialised again.
 */
#include "core/table_line.h"

#include <cstring>

#include "platform/ui/gdi.h"

ST_TableLine::ST_TableLine() {
  std::memset(static_cast<void*>(this), 0, sizeof *this);
  flags = TLF_PERCENT;
  titleColor = 1;
  valueColor = 33;
}

void ST_TableLine::SetTitle(const char* text) {
  if (text == nullptr) text = "";
  size_t n = GbkSafeLength(text, TABLE_TITLE_SIZE - 1);
  std::memcpy(title, text, n);
  // At most 30 of the 31 bytes hold text, so a zero byte follows it, and no tail of a longer
  // former title remains.
  std::memset(title + n, 0, TABLE_TITLE_SIZE - n);
}

void ST_TableLine::InitTitled(int width, const char* text, uint16_t format, int16_t alignment, int valueColour,
                              int titleColour) {
  InitField(FIELD_NONE, titleColour, width, text, format, alignment, valueColour);
}

void ST_TableLine::InitField(int field, int titleColour, int width, const char* text, uint16_t format,
                             int16_t alignment, int valueColour) {
  fieldId = field;
  titleColor = titleColour;
  size = width;
  min = 0;
  SetTitle(text);
  flags = format;
  align = alignment;
  valueColor = valueColour;
  pen = {PS_NULL, 1, 1, 1};
  rowLink = 0;
  colFlags = 0;
}

CTableLineArray::~CTableLineArray() { DeleteTableLines(this); }

ST_TableLine* GetTableLine(const CPtrArray* lines, int n) {
  int count = lines->GetSize();
  if (count == 0) return nullptr;
  if (n < 0 || n >= count) n = 0;
  return static_cast<ST_TableLine*>(lines->GetAt(n));
}

void DeleteTableLines(CPtrArray* lines) {
  // The pointers dangle until RemoveAll, so nothing may read the array in between.
  for (int i = 0; i < lines->GetSize(); ++i) delete static_cast<ST_TableLine*>(lines->GetAt(i));
  lines->RemoveAll();
}
