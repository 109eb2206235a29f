// The bytes of the address redirector's exchange: the request it sends and the answer it takes.
#pragma once

#include <string>

#include "platform/afx/cstring.h"

constexpr int REDIRECT_ANSWER_SIZE = 28;
constexpr int REDIRECT_DEFAULT_PORT = 16200;

// 0xFB alone for an empty text; else 0xFD, NOT of the length, the length, 0x0A, the counted text,
// an empty counted text and 38.
std::string BuildRedirectRequest(const CString& text);
// The address of a whole answer: bytes 8-27 up to the first zero; empty unless it is a host name
// (letters, digits, '-' and '.') or a dotted address, as nothing vouches for the peer.
CString RedirectAnswerAddress(const char* answer, int length);
