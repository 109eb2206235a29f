// The Windows private-profile (INI file) functions over GBK text files, with the Windows semantics.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/afx/types.h"

// Names of sections and keys compare without regard to ASCII case; a GBK double-byte character
// (lead byte 0x81-0xFE followed by a trail byte 0x40-0xFE other than 0x7F) compares exactly.
// Files are read with LF or CRLF line ends and written whole with CRLF, atomically; file names go
// through ResolvePath. All functions may be called from any thread.
//
// Lists (section names, key names, section lines) are strings each followed by a NUL, then one more
// NUL. A read never splits a double-byte character when it cuts a string to the caller's buffer.

// Whether a write may create a profile file that does not exist. Settings are never written into a
// missing file unless the caller owns the file's creation and passes Allow.
enum class ProfileCreate { Deny, Allow };

// The value of key in section, trimmed of blanks and of one pair of enclosing quotes (' or ");
// a missing key or file gives def (NULL is "") without its trailing blanks. A NULL section lists the
// section names, a NULL key lists the section's keys. Returns the number of bytes copied without the
// final NUL; a value cut to the buffer returns size - 1, a cut list returns size - 2.
DWORD GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR buf, DWORD size, LPCSTR file);

// The value as an integer: optional sign, then decimal digits or "0x" and hex digits, up to the first
// other character (no digits gives 0). A missing key or an empty value gives def.
UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int def, LPCSTR file);

// The section's entries as a list of "key=value" strings; returns as GetPrivateProfileString's lists.
DWORD GetPrivateProfileSection(LPCSTR section, LPSTR buf, DWORD size, LPCSTR file);

// The list of section names in file order, each once.
DWORD GetPrivateProfileSectionNames(LPSTR buf, DWORD size, LPCSTR file);

// Sets key to value: an existing key is replaced in place, a new key goes at the end of its
// section, a new section at the end of the file. A NULL value deletes the key, a NULL key deletes
// the section. Every other line is kept. FALSE when the file is missing (unless Allow), cannot be
// written, or a name or value would not read back as written: a line break anywhere, ']' in a
// section name, '=' in a key or a key that starts with ';' or '['.
BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file,
                               ProfileCreate create = ProfileCreate::Deny);

// Sets (a value) or deletes (nullopt) each key of the section as WritePrivateProfileString would,
// all in one write of the file, so that a kill leaves the old keys or the new ones. FALSE, with
// nothing written, when the file is missing or any name or value would not read back as written.
BOOL WritePrivateProfileKeys(LPCSTR section, const std::vector<std::pair<std::string, std::optional<std::string>>>& keys,
                             LPCSTR file);

// Replaces the section's lines by lines, a list of "key=value" strings; NULL deletes the section.
// FALSE as above, or when a line has a line break or starts with '['.
BOOL WritePrivateProfileSection(LPCSTR section, LPCSTR lines, LPCSTR file,
                                ProfileCreate create = ProfileCreate::Deny);

// A file over 4 MiB is no profile but a damaged file: it reads as missing and is never rewritten.
// The handler (none by default) is told each such file once, with its size, on the thread that
// met it and with no lock of the engine held.
using ProfileRefusedHandler = void (*)(const char* path, uint64_t size);
void SetProfileRefusedHandler(ProfileRefusedHandler handler);
// Whether file was refused for its size since the program started.
bool WasProfileRefused(LPCSTR file);
