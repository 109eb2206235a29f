/*
 * Both ends of a SCRAM-SHA-256 login, in which each side proves what it knows without the password
 * being sent. The client calls ClientFirst, TakeServerFirst and CheckServerFinal in that order;
 * the server calls TakeClientFirst, ServerFirst with the user's stored verifier, then
 * TakeClientFinal. Both build the same auth message from the exact text exchanged, so any altered
 * byte makes the proofs disagree. Methods that return const char* give null on success and a
 * reason otherwise.
 */
#include "platform/net/scram.h"

#include "platform/afx/random.h"
#include "platform/afx/wipe.h"

#include <nettle/base64.h>
#include <nettle/hmac.h>
#include <nettle/memops.h>
#include <nettle/pbkdf2.h>
#include <nettle/sha2.h>

#include <algorithm>
#include <cstring>
#include <vector>

// Messages are the RFC's text: attributes "x=value" joined by ','. User ids are GBK bytes taken as
// they stand (no SASLprep: both ends are this system's, and GBK is not UTF-8); ',' and '=' in a
// user id are escaped as =2C and =3D.
namespace {

// 24 is a multiple of three, so the Base64 text is 32 characters without padding. That alphabet
// has no comma, so the nonce cannot split a message.
constexpr size_t kNonceBytes = 24;
constexpr char kClientKeyText[] = "Client Key";
constexpr char kServerKeyText[] = "Server Key";

// value is a view into the message that was split, so an Attribute must not outlive that text.
struct Attribute {
  char name = 0;
  std::string_view value;
};

const uint8_t* Bytes(std::string_view s) { return reinterpret_cast<const uint8_t*>(s.data()); }

std::string Base64(const uint8_t* p, size_t n) {
  std::string out(BASE64_ENCODE_RAW_LENGTH(n), '\0');
  base64_encode_raw(out.data(), n, p);
  return out;
}

// Only the canonical form decodes: no whitespace, padding to a multiple of four, no stray bits.
bool Unbase64(std::string_view in, std::string& out) {
  if (in.empty() || in.size() % 4 != 0) return false;
  base64_decode_ctx ctx;
  base64_decode_init(&ctx);
  // Sized for the largest possible result; the decoder sets n to the real count and the resize
  // below trims the rest.
  out.assign(BASE64_DECODE_LENGTH(in.size()), '\0');
  size_t n = out.size();
  if (!base64_decode_update(&ctx, &n, reinterpret_cast<uint8_t*>(out.data()), in.size(), in.data()) ||
      !base64_decode_final(&ctx)) {
    return false;
  }
  out.resize(n);
  // Encoding again catches what the decoder skips: "QUJD" followed by four spaces decodes to
  // "ABC", but that encodes to "QUJD" alone and is refused.
  return Base64(Bytes(out), out.size()) == in;
}

// Writes kScramKeySize bytes, so out must have room for that many.
void Hmac(const uint8_t* key, size_t keySize, std::string_view text, uint8_t* out) {
  hmac_sha256_ctx mac;
  hmac_sha256_set_key(&mac, keySize, key);
  hmac_sha256_update(&mac, text.size(), Bytes(text));
  hmac_sha256_digest(&mac, kScramKeySize, out);
}

void Sha256(const uint8_t* p, size_t n, uint8_t* out) {
  sha256_ctx sha;
  sha256_init(&sha);
  sha256_update(&sha, n, p);
  sha256_digest(&sha, kScramKeySize, out);
}

// attributes -> attribute { ',' attribute } ; attribute -> ALPHA '=' value
bool SplitAttributes(std::string_view m, std::vector<Attribute>& out) {
  out.clear();
  if (m.size() > kScramMaxMessage) return false;
  size_t pos = 0;
  while (true) {
    size_t end = m.find(',', pos);
    std::string_view part = m.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    const char n = part.size() >= 2 ? part[0] : 0;
    // part[1] is reached only when n is a letter, which already means two or more characters.
    // Later '=' signs stay in the value, so "s=QQ==" yields "QQ==".
    if (!((n >= 'a' && n <= 'z') || (n >= 'A' && n <= 'Z')) || part[1] != '=') return false;
    out.push_back({n, part.substr(2)});
    if (end == std::string_view::npos) return true;
    pos = end + 1;
  }
}

// printable -> %x21-2B / %x2D-7E
bool IsNonce(std::string_view s, size_t maxSize) {
  if (s.empty() || s.size() > maxSize) return false;
  for (char c : s) {
    // GBK bytes fail here whether char is signed or not: they are either negative or above 0x7E.
    if (c < 0x21 || c > 0x7E || c == ',') return false;
  }
  return true;
}

// "a,b=c" becomes "a=2Cb=3Dc". Working byte by byte does not break GBK text, since the second byte
// of a GBK character is 0x40 or higher and so is never ',' or '='.
std::string EscapeUser(std::string_view user) {
  std::string out;
  for (char c : user) {
    if (c == ',') {
      out += "=2C";
    } else if (c == '=') {
      out += "=3D";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// saslname -> 1*( value-safe-char / "=2C" / "=3D" )
bool UnescapeUser(std::string_view in, std::string& out) {
  out.clear();
  // Each escape moves on by three: two here and one by the loop. A cut-off "=2" or a lower-case
  // "=2c" matches neither form and fails. The length limit applies to the unescaped id.
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '=') {
      out.push_back(in[i]);
    } else if (in.substr(i, 3) == "=2C") {
      out.push_back(',');
      i += 2;
    } else if (in.substr(i, 3) == "=3D") {
      out.push_back('=');
      i += 2;
    } else {
      return false;
    }
  }
  return !out.empty() && out.size() <= kScramMaxUser;
}

// iteration-count -> posit-number, within the client's bounds
bool ParseIterations(std::string_view s, uint32_t& out) {
  // Ten digits at most keep v below 10^10, so the 64-bit sum cannot overflow, and the range is
  // checked before narrowing to 32 bits.
  if (s.empty() || s.size() > 10 || s[0] == '0') return false;
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v < kScramMinIterations || v > kScramMaxIterations) return false;
  out = static_cast<uint32_t>(v);
  return true;
}

// For "n,," this gives "biws".
std::string ChannelBinding(std::string_view gs2Header) { return Base64(Bytes(gs2Header), gs2Header.size()); }

}  // namespace

// The verifier keeps a hash of the client key and the server key, not the password. The client
// recomputes both from the same salt and count, and it refuses counts outside its bounds, so a
// verifier made with such a count can never be used to log in.
ScramVerifier DeriveScramVerifier(std::string_view password, std::string_view salt, uint32_t iterations) {
  ScramVerifier v;
  v.salt = salt;
  v.iterations = iterations;
  uint8_t salted[kScramKeySize];
  pbkdf2_hmac_sha256(password.size(), Bytes(password), iterations, salt.size(), Bytes(salt), sizeof salted, salted);
  uint8_t clientKey[kScramKeySize];
  Hmac(salted, sizeof salted, kClientKeyText, clientKey);
  Sha256(clientKey, sizeof clientKey, v.storedKey);
  Hmac(salted, sizeof salted, kServerKeyText, v.serverKey);
  std::memset(salted, 0, sizeof salted);
  std::memset(clientKey, 0, sizeof clientKey);
  return v;
}

bool MakeScramNonce(std::string& out) {
  uint8_t raw[kNonceBytes];
  if (!FillRandom(raw, sizeof raw)) return false;
  out = Base64(raw, sizeof raw);
  return true;
}

ScramClient::ScramClient(std::string_view user, std::string_view password, std::string_view nonce)
    : password_(password), clientFirstBare_("n=" + EscapeUser(user) + ",r=" + std::string(nonce)), nonce_(nonce) {}

ScramClient::~ScramClient() { WipeSecret(password_); }

// client-first-message -> gs2-header client-first-message-bare; gs2-header "n,,": no channel binding
std::string ScramClient::ClientFirst() const { return "n,," + clientFirstBare_; }

// server-first-message -> nonce ',' salt ',' iteration-count [',' extensions]
const char* ScramClient::TakeServerFirst(std::string_view serverFirst, std::string& clientFinal) {
  clientFinal.clear();
  std::vector<Attribute> a;
  if (answered_) return "a second server-first message";
  if (!SplitAttributes(serverFirst, a) || a.size() < 3) return "a malformed server-first message";
  if (a[0].name == 'm') return "a mandatory extension this client does not know";
  if (a[0].name != 'r' || a[1].name != 's' || a[2].name != 'i') return "a malformed server-first message";
  std::string_view nonce = a[0].value;
  // The server's nonce must begin with the client's and be longer, so the server has added a part
  // of its own. Twice the limit leaves room for both parts.
  if (!IsNonce(nonce, 2 * kScramMaxNonce) || nonce.size() <= nonce_.size() || nonce.substr(0, nonce_.size()) != nonce_) {
    return "a nonce that does not continue the client's";
  }
  std::string salt;
  if (!Unbase64(a[1].value, salt) || salt.size() > kScramMaxSalt) return "a malformed salt";
  uint32_t iterations = 0;
  if (!ParseIterations(a[2].value, iterations)) return "an iteration count out of range";

  uint8_t salted[kScramKeySize];
  pbkdf2_hmac_sha256(password_.size(), Bytes(password_), iterations, salt.size(), Bytes(salt), sizeof salted, salted);
  // The password is not needed past this point, and answered_ stops a second call from deriving
  // keys from the wiped one.
  WipeSecret(password_);
  uint8_t clientKey[kScramKeySize];
  uint8_t storedKey[kScramKeySize];
  uint8_t serverKey[kScramKeySize];
  Hmac(salted, sizeof salted, kClientKeyText, clientKey);
  Sha256(clientKey, sizeof clientKey, storedKey);
  Hmac(salted, sizeof salted, kServerKeyText, serverKey);
  std::string withoutProof = "c=" + ChannelBinding("n,,") + ",r=" + std::string(nonce);
  std::string authMessage = clientFirstBare_ + "," + std::string(serverFirst) + "," + withoutProof;
  uint8_t proof[kScramKeySize];
  Hmac(storedKey, sizeof storedKey, authMessage, proof);
  // The proof is the client key XORed with the signature, and the server undoes it with the same
  // XOR: 0x5A ^ 0x3C = 0x66, and 0x66 ^ 0x3C = 0x5A.
  for (size_t i = 0; i < kScramKeySize; ++i) proof[i] ^= clientKey[i];
  // Worked out now because the server key is cleared on the next line; CheckServerFinal compares
  // against it later.
  Hmac(serverKey, sizeof serverKey, authMessage, serverSignature_);
  for (uint8_t* k : {salted, clientKey, storedKey, serverKey}) std::memset(k, 0, kScramKeySize);
  clientFinal = withoutProof + ",p=" + Base64(proof, sizeof proof);
  answered_ = true;
  return nullptr;
}

// server-final-message -> ( server-error / verifier ) [',' extensions]
const char* ScramClient::CheckServerFinal(std::string_view serverFinal) const {
  std::vector<Attribute> a;
  if (!answered_) return "a server-final message before the exchange";
  if (!SplitAttributes(serverFinal, a)) return "a malformed server-final message";
  if (a[0].name == 'e') return "the server refused the proof";
  std::string signature;
  if (a[0].name != 'v' || !Unbase64(a[0].value, signature) || signature.size() != kScramKeySize) {
    return "a malformed server signature";
  }
  // memeql_sec takes the same time wherever the first difference lies, which memcmp does not
  // promise.
  if (!memeql_sec(signature.data(), serverSignature_, kScramKeySize)) return "a server signature that does not match";
  return nullptr;
}

ScramServer::~ScramServer() {
  std::memset(verifier_.storedKey, 0, kScramKeySize);
  std::memset(verifier_.serverKey, 0, kScramKeySize);
}

// client-first-message -> cbind-flag ',' [authzid] ',' username ',' nonce [',' extensions]
const char* ScramServer::TakeClientFirst(std::string_view clientFirst) {
  if (clientFirst.size() > kScramMaxMessage) return "a client-first message too long";
  // Only "n" (no binding) and "y" (the client could bind, thinks the server cannot) fit a plain TCP
  // connection; an authorisation id is not supported.
  if (clientFirst.substr(0, 3) != "n,," && clientFirst.substr(0, 3) != "y,,") return "an unsupported gs2 header";
  gs2Header_ = clientFirst.substr(0, 3);
  // Kept exactly as received, because it goes into the auth message. The attributes below are
  // views into this member, not into the argument.
  clientFirstBare_ = clientFirst.substr(3);
  std::vector<Attribute> a;
  if (!SplitAttributes(clientFirstBare_, a) || a.size() < 2) return "a malformed client-first message";
  if (a[0].name == 'm') return "a mandatory extension this server does not know";
  if (a[0].name != 'n' || a[1].name != 'r') return "a malformed client-first message";
  if (!UnescapeUser(a[0].value, user_)) return "a malformed user id";
  if (!IsNonce(a[1].value, kScramMaxNonce)) return "a malformed client nonce";
  clientNonce_ = a[1].value;
  return nullptr;
}

// Call after TakeClientFirst has returned null, since it joins the server's part to the client
// nonce stored there. The text is kept for the auth message.
std::string ScramServer::ServerFirst(const ScramVerifier& verifier, std::string_view serverNonce) {
  verifier_ = verifier;
  nonce_ = clientNonce_ + std::string(serverNonce);
  serverFirst_ = "r=" + nonce_ + ",s=" + Base64(Bytes(verifier.salt), verifier.salt.size()) +
                 ",i=" + std::to_string(verifier.iterations);
  return serverFirst_;
}

// client-final-message -> channel-binding ',' nonce [',' extensions] ',' proof
ScramServer::Check ScramServer::TakeClientFinal(std::string_view clientFinal, std::string& serverFinal) {
  serverFinal.clear();
  std::vector<Attribute> a;
  // An empty serverFirst_ means ServerFirst has not run, so there is no verifier to check against.
  if (serverFirst_.empty() || !SplitAttributes(clientFinal, a) || a.size() < 3) return Check::kMalformed;
  if (a[0].name != 'c' || a[1].name != 'r' || a.back().name != 'p') return Check::kMalformed;
  // The client repeats the gs2 header it sent, so a header changed on the way is noticed here.
  if (a[0].value != ChannelBinding(gs2Header_) || a[1].value != nonce_) return Check::kMalformed;
  std::string proof;
  if (!Unbase64(a.back().value, proof) || proof.size() != kScramKeySize) return Check::kMalformed;
  // Cuts the proof and the three characters ",p=" before it. "c=biws,r=xy,p=QUJD" has 18
  // characters, and 18 - 4 - 3 = 11 leaves "c=biws,r=xy".
  std::string_view withoutProof = clientFinal.substr(0, clientFinal.size() - a.back().value.size() - 3);
  std::string authMessage = clientFirstBare_ + "," + serverFirst_ + "," + std::string(withoutProof);
  uint8_t clientKey[kScramKeySize];
  Hmac(verifier_.storedKey, kScramKeySize, authMessage, clientKey);
  // With the right password this gives back the client key, whose hash must equal the stored key.
  // The server never keeps the client key itself.
  for (size_t i = 0; i < kScramKeySize; ++i) clientKey[i] ^= static_cast<uint8_t>(proof[i]);
  uint8_t storedKey[kScramKeySize];
  Sha256(clientKey, sizeof clientKey, storedKey);
  const bool proven = memeql_sec(storedKey, verifier_.storedKey, kScramKeySize) != 0;
  std::memset(clientKey, 0, sizeof clientKey);
  // Kept apart from kMalformed: the message was well formed but the password behind it was wrong.
  // serverFinal stays empty in both cases.
  if (!proven) return Check::kWrongProof;
  uint8_t signature[kScramKeySize];
  Hmac(verifier_.serverKey, kScramKeySize, authMessage, signature);
  serverFinal = "v=" + Base64(signature, sizeof signature);
  return Check::kProven;
}
