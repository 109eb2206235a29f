// Per-user data protection: seals small secrets (stored passwords) under a key only this user can read.
#pragma once

#include <string>
#include <string_view>

// The folder of the key file: the one set here, else $XDG_CONFIG_HOME/shuohe, else ~/.config/shuohe.
// An empty folder restores the default.
void SetProtectedStoreFolder(const std::string& folder);
std::string ProtectedStoreFolder();

// AES-256-GCM under the user's key (made on first use, kept 0600 in a 0700 folder). purpose is
// authenticated but not stored, so a sealed value only opens for the use it was sealed for.
bool ProtectData(std::string_view plain, std::string_view purpose, std::string& sealed);

// False for a damaged or foreign value, a wrong purpose or a missing key; plain is then empty.
bool UnprotectData(std::string_view sealed, std::string_view purpose, std::string& plain);
