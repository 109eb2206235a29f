// Enter.dat: the two remembered passwords (quote login, formula manager), sealed per user.
#pragma once

#include <string>
#include <string_view>

constexpr int kEnterQuoteSlot = 0;
constexpr int kEnterFormulaSlot = 1;
constexpr size_t kEnterSlotSize = 20;
constexpr size_t kEnterMaxPassword = kEnterSlotSize - 1;

// The slot's sealed password; when the file holds none for the slot, its old bit-inverted form.
// A missing, short or damaged file gives what can still be read, else an empty password.
std::string ReadEnterPassword(const std::string& path, int slot);

// Seals the password into the slot and clears the slot's bit-inverted bytes; the other slot is kept.
// False (file untouched) for a password of 20 or more bytes or when the file cannot be written.
bool WriteEnterPassword(const std::string& path, int slot, std::string_view password);

// Seals a protected password form (any length up to kEnterMaxForm bytes) into the slot, clearing the
// slot's bit-inverted bytes; ReadEnterPassword gives it back. An empty form removes the password.
constexpr size_t kEnterMaxForm = 512;
bool WriteEnterPasswordForm(const std::string& path, int slot, std::string_view form);

// For a password the server has just accepted: when the slot's old bit-inverted form holds it, it is
// sealed and those bytes cleared. False when there was nothing to seal or the file cannot be written.
bool SealInvertedEnterPassword(const std::string& path, int slot, std::string_view password);
