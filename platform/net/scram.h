// SCRAM-SHA-256 (RFC 5802, RFC 7677) of the quote login: both halves and the server's stored verifier.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

constexpr size_t kScramKeySize = 32;
constexpr size_t kScramMaxUser = 64;      // bytes of the user id, before escaping
constexpr size_t kScramMaxNonce = 64;     // characters of each side's part of the nonce
constexpr size_t kScramMaxSalt = 64;      // bytes
constexpr size_t kScramMaxMessage = 512;  // bytes of any one message
// A client takes no fewer (RFC 7677) and no more, so a hostile server cannot make it spin.
constexpr uint32_t kScramMinIterations = 4096;
constexpr uint32_t kScramMaxIterations = 1000000;

// What the server stores per account; the password cannot be recovered from it.
struct ScramVerifier {
  std::string salt;  // raw bytes
  uint32_t iterations = 0;
  uint8_t storedKey[kScramKeySize] = {};
  uint8_t serverKey[kScramKeySize] = {};
};

ScramVerifier DeriveScramVerifier(std::string_view password, std::string_view salt, uint32_t iterations);

// A fresh nonce part: random bytes in base64; false when the system gives no random bytes.
bool MakeScramNonce(std::string& out);

// The client's half: ClientFirst, then TakeServerFirst gives client-final, then CheckServerFinal.
// Each check returns nullptr when the message holds, else why the login must be refused.
class ScramClient {
 public:
  // The nonce is printable ASCII without ','; MakeScramNonce draws one.
  ScramClient(std::string_view user, std::string_view password, std::string_view nonce);
  ~ScramClient();
  ScramClient(const ScramClient&) = delete;
  ScramClient& operator=(const ScramClient&) = delete;

  std::string ClientFirst() const;
  // Forms client-final from the server's salt and iteration count; the password is dropped here.
  const char* TakeServerFirst(std::string_view serverFirst, std::string& clientFinal);
  // nullptr only when the server's signature shows it holds this password's verifier.
  const char* CheckServerFinal(std::string_view serverFinal) const;

 private:
  std::string password_;
  std::string clientFirstBare_;
  std::string nonce_;
  bool answered_ = false;
  uint8_t serverSignature_[kScramKeySize] = {};
};

// The server's half: TakeClientFirst names the user, ServerFirst answers with that user's verifier,
// TakeClientFinal checks the proof and gives server-final.
class ScramServer {
 public:
  enum class Check { kProven, kWrongProof, kMalformed };

  ~ScramServer();

  // nullptr when the message is well formed; User() then names the account asked for.
  const char* TakeClientFirst(std::string_view clientFirst);
  const std::string& User() const { return user_; }
  // serverNonce: printable ASCII without ','; MakeScramNonce draws one.
  std::string ServerFirst(const ScramVerifier& verifier, std::string_view serverNonce);
  Check TakeClientFinal(std::string_view clientFinal, std::string& serverFinal);

 private:
  std::string gs2Header_;
  std::string clientFirstBare_;
  std::string user_;
  std::string clientNonce_;
  std::string nonce_;
  std::string serverFirst_;
  ScramVerifier verifier_;
};
