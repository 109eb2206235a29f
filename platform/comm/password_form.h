// The protected form of a password: a salted PBKDF2-HMAC-SHA256 hash, never the password itself,
// written "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>".
#pragma once

#include <string>
#include <string_view>

// A form with a fresh 16-byte salt; empty when the system gives no random bytes.
std::string MakePasswordForm(std::string_view password);
bool IsPasswordForm(std::string_view stored);
// Whether the password is the one the form was made of; a malformed form matches nothing.
bool VerifyPasswordForm(std::string_view form, std::string_view password);
