// The one GBK <-> QString converter of the window layer; every text crossing into Qt goes through it.
#pragma once

#include "platform/afx/cstring.h"

#include <QString>

// Decodes GBK bytes (length -1: up to the NUL); bytes that are not GBK become U+FFFD.
QString GbkToQString(const char* text, int length = -1);
inline QString GbkToQString(const CString& text) { return GbkToQString(text, text.GetLength()); }
// Encodes to GBK; characters outside GBK take their four-byte GB18030 codes.
CString QStringToGbk(const QString& text);
