#include "platform/net/scram.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// RFC 7677, section 3: user "user", password "pencil".
constexpr char kClientNonce[] = "rOprNGfwEbeRWgbNEkqO";
constexpr char kServerNonce[] = "%hvYDpWUa2RaTCAfuxFIlj)hNlF$k0";
constexpr char kClientFirst[] = "n,,n=user,r=rOprNGfwEbeRWgbNEkqO";
constexpr char kServerFirst[] = "r=rOprNGfwEbeRWgbNEkqO%hvYDpWUa2RaTCAfuxFIlj)hNlF$k0,s=W22ZaJ0SNY7soEsUEjb6gQ==,i=4096";
constexpr char kClientFinal[] =
    "c=biws,r=rOprNGfwEbeRWgbNEkqO%hvYDpWUa2RaTCAfuxFIlj)hNlF$k0,p=dHzbZapWIk4jUhN+Ute9ytag9zjfMHgsqmmiz7AndVQ=";
constexpr char kServerFinal[] = "v=6rriTRBi23WpRR/wtup+mMhUZUn/dB5nLTJRsjl95G4=";
const std::string kSalt("\x5b\x6d\x99\x68\x9d\x12\x35\x8e\xec\xa0\x4b\x14\x12\x36\xfa\x81", 16);

const std::string kNonce = std::string("r=") + kClientNonce + "xyz";
const std::string kSaltText = ",s=W22ZaJ0SNY7soEsUEjb6gQ==";

TEST(ScramTest, BothHalvesReproduceTheRfc7677Exchange) {
  ScramClient client("user", "pencil", kClientNonce);
  EXPECT_EQ(client.ClientFirst(), kClientFirst);
  std::string clientFinal;
  ASSERT_EQ(client.TakeServerFirst(kServerFirst, clientFinal), nullptr);
  EXPECT_EQ(clientFinal, kClientFinal);
  EXPECT_EQ(client.CheckServerFinal(kServerFinal), nullptr);

  ScramServer server;
  ASSERT_EQ(server.TakeClientFirst(kClientFirst), nullptr);
  EXPECT_EQ(server.User(), "user");
  EXPECT_EQ(server.ServerFirst(DeriveScramVerifier("pencil", kSalt, 4096), kServerNonce), kServerFirst);
  std::string serverFinal;
  EXPECT_EQ(server.TakeClientFinal(kClientFinal, serverFinal), ScramServer::Check::kProven);
  EXPECT_EQ(serverFinal, kServerFinal);
}

TEST(ScramTest, TheClientTakesOnlyAServerFirstThatFollowsTheRules) {
  struct Case {
    const char* name;
    std::string message;
    bool taken;
  } cases[] = {
      {"lowest iteration count", kNonce + kSaltText + ",i=4096", true},
      {"highest iteration count", kNonce + kSaltText + ",i=1000000", true},
      {"an extension after the count", kNonce + kSaltText + ",i=4096,x=more", true},
      {"count below the lowest", kNonce + kSaltText + ",i=4095", false},
      {"count above the highest", kNonce + kSaltText + ",i=1000001", false},
      {"count past 32 bits", kNonce + kSaltText + ",i=99999999999", false},
      {"count zero", kNonce + kSaltText + ",i=0", false},
      {"count with a leading zero", kNonce + kSaltText + ",i=04096", false},
      {"count negative", kNonce + kSaltText + ",i=-4096", false},
      {"count not a number", kNonce + kSaltText + ",i=4096x", false},
      {"count missing", kNonce + kSaltText, false},
      {"empty", "", false},
      {"attributes out of order", kSaltText.substr(1) + "," + kNonce + ",i=4096", false},
      {"a mandatory extension", "m=ext," + kNonce + kSaltText + ",i=4096", false},
      {"nonce without the server's part", std::string("r=") + kClientNonce + kSaltText + ",i=4096", false},
      {"nonce of another client", "r=someoneelse123456789012" + kSaltText + ",i=4096", false},
      {"nonce with a control byte", kNonce + "\x01" + kSaltText + ",i=4096", false},
      {"salt not base64", kNonce + ",s=@@@@,i=4096", false},
      {"salt with stray bits", kNonce + ",s=W22ZaJ0SNY7soEsUEjb6gR==,i=4096", false},
      {"salt with a space", kNonce + ",s=W22Z aJ0SNY7soEsUEjb6gQ==,i=4096", false},
      {"salt empty", kNonce + ",s=,i=4096", false},
      {"salt of 64 bytes", kNonce + ",s=" + std::string(84, 'A') + "AA==,i=4096", true},
      {"salt of 65 bytes", kNonce + ",s=" + std::string(84, 'A') + "AAA=,i=4096", false},
      {"longer than a message may be", kNonce + kSaltText + ",i=4096,x=" + std::string(512, 'x'), false},
  };
  for (const Case& c : cases) {
    ScramClient client("user", "pencil", kClientNonce);
    std::string clientFinal;
    const char* why = client.TakeServerFirst(c.message, clientFinal);
    EXPECT_EQ(why == nullptr, c.taken) << c.name << ": " << (why ? why : "taken");
    EXPECT_EQ(clientFinal.empty(), !c.taken) << c.name;
  }
}

TEST(ScramTest, TheClientTakesOnlyTheSignatureOfTheServerThatHoldsItsVerifier) {
  struct Case {
    const char* name;
    std::string message;
    bool proven;
  } cases[] = {
      {"right signature", kServerFinal, true},
      {"right signature and an extension", std::string(kServerFinal) + ",x=1", true},
      {"another signature", "v=7rriTRBi23WpRR/wtup+mMhUZUn/dB5nLTJRsjl95G4=", false},
      {"signature of 16 bytes", "v=6rriTRBi23WpRR/wtup+mA==", false},
      {"not base64", "v=6rriTRBi23WpRR/wtup+mMhUZUn/dB5nLTJRsjl95G4", false},
      {"an error", "e=invalid-proof", false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    ScramClient client("user", "pencil", kClientNonce);
    std::string clientFinal;
    ASSERT_EQ(client.TakeServerFirst(kServerFirst, clientFinal), nullptr);
    EXPECT_EQ(client.CheckServerFinal(c.message) == nullptr, c.proven) << c.name;
  }
  ScramClient early("user", "pencil", kClientNonce);
  EXPECT_NE(early.CheckServerFinal(kServerFinal), nullptr);
}

TEST(ScramTest, TheServerTakesOnlyAClientFirstItCanAnswer) {
  struct Case {
    const char* name;
    std::string message;
    std::string user;  // empty: refused
  } cases[] = {
      {"plain", "n,,n=trader01,r=abc", "trader01"},
      {"client could bind", "y,,n=trader01,r=abc", "trader01"},
      {"escaped comma and equals", "n,,n=a=2Cb=3Dc,r=abc", "a,b=c"},
      {"longest user", "n,,n=" + std::string(64, 'u') + ",r=abc", std::string(64, 'u')},
      {"an extension after the nonce", "n,,n=trader01,r=abc,x=1", "trader01"},
      {"user too long", "n,,n=" + std::string(65, 'u') + ",r=abc", ""},
      {"channel binding asked for", "p=tls-unique,,n=trader01,r=abc", ""},
      {"an authorisation id", "n,a=admin,n=trader01,r=abc", ""},
      {"bad escape", "n,,n=tra=2Ader,r=abc", ""},
      {"user empty", "n,,n=,r=abc", ""},
      {"user missing", "n,,r=abc", ""},
      {"nonce missing", "n,,n=trader01", ""},
      {"nonce empty", "n,,n=trader01,r=", ""},
      {"nonce too long", "n,,n=trader01,r=" + std::string(65, 'c'), ""},
      {"nonce with a space", "n,,n=trader01,r=a c", ""},
      {"a mandatory extension", "n,,m=x,n=trader01,r=abc", ""},
      {"no header", "n=trader01,r=abc", ""},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    ScramServer server;
    const char* why = server.TakeClientFirst(c.message);
    EXPECT_EQ(why == nullptr, !c.user.empty()) << c.name << ": " << (why ? why : "taken");
    if (why == nullptr) {
      EXPECT_EQ(server.User(), c.user) << c.name;
    }
  }
}

TEST(ScramTest, TheServerChecksTheProofAndItsBinding) {
  const std::string nonce = std::string(kClientNonce) + kServerNonce;
  const std::string proof = ",p=dHzbZapWIk4jUhN+Ute9ytag9zjfMHgsqmmiz7AndVQ=";
  struct Case {
    const char* name;
    std::string message;
    ScramServer::Check want;
  } cases[] = {
      {"the vector", kClientFinal, ScramServer::Check::kProven},
      {"another proof", "c=biws,r=" + nonce + ",p=AHzbZapWIk4jUhN+Ute9ytag9zjfMHgsqmmiz7AndVQ=",
       ScramServer::Check::kWrongProof},
      {"an extension changes what was signed", "c=biws,r=" + nonce + ",x=1" + proof, ScramServer::Check::kWrongProof},
      {"binding of another header", "c=eSws,r=" + nonce + proof, ScramServer::Check::kMalformed},
      {"another nonce", "c=biws,r=" + std::string(kClientNonce) + "x" + proof, ScramServer::Check::kMalformed},
      {"proof missing", "c=biws,r=" + nonce, ScramServer::Check::kMalformed},
      {"proof of 16 bytes", "c=biws,r=" + nonce + ",p=dHzbZapWIk4jUhN+Ute9yw==", ScramServer::Check::kMalformed},
      {"empty", "", ScramServer::Check::kMalformed},
  };
  for (const Case& c : cases) {
    ScramServer server;
    ASSERT_EQ(server.TakeClientFirst(kClientFirst), nullptr);
    server.ServerFirst(DeriveScramVerifier("pencil", kSalt, 4096), kServerNonce);
    std::string serverFinal;
    EXPECT_EQ(server.TakeClientFinal(c.message, serverFinal), c.want) << c.name;
    EXPECT_EQ(serverFinal.empty(), c.want != ScramServer::Check::kProven) << c.name;
  }
  ScramServer unanswered;
  std::string serverFinal;
  ASSERT_EQ(unanswered.TakeClientFirst(kClientFirst), nullptr);
  EXPECT_EQ(unanswered.TakeClientFinal(kClientFinal, serverFinal), ScramServer::Check::kMalformed);
}

// Every one-bit change of a final message must fail its check; a changed server-first may still
// be taken (another salt is a valid salt), but only whole.
TEST(ScramTest, NoOneBitChangeOfAFinalMessagePasses) {
  const ScramVerifier v = DeriveScramVerifier("pencil", kSalt, 4096);
  const std::string clientFinal = kClientFinal, serverFinal = kServerFinal, serverFirst = kServerFirst;
  for (size_t bit = 0; bit < 8 * clientFinal.size(); ++bit) {
    std::string bad = clientFinal;
    bad[bit / 8] = static_cast<char>(bad[bit / 8] ^ (1 << (bit % 8)));
    ScramServer server;
    ASSERT_EQ(server.TakeClientFirst(kClientFirst), nullptr);
    server.ServerFirst(v, kServerNonce);
    std::string answer;
    EXPECT_NE(server.TakeClientFinal(bad, answer), ScramServer::Check::kProven) << bad;
    EXPECT_TRUE(answer.empty()) << bad;
  }
  for (size_t bit = 0; bit < 8 * serverFinal.size(); ++bit) {
    std::string bad = serverFinal;
    bad[bit / 8] = static_cast<char>(bad[bit / 8] ^ (1 << (bit % 8)));
    ScramClient client("user", "pencil", kClientNonce);
    std::string answer;
    ASSERT_EQ(client.TakeServerFirst(kServerFirst, answer), nullptr);
    EXPECT_NE(client.CheckServerFinal(bad), nullptr) << bad;
  }
  for (size_t bit = 0; bit < 8 * serverFirst.size(); ++bit) {
    std::string bad = serverFirst;
    bad[bit / 8] = static_cast<char>(bad[bit / 8] ^ (1 << (bit % 8)));
    ScramClient client("user", "pencil", kClientNonce);
    std::string answer;
    const char* why = client.TakeServerFirst(bad, answer);
    EXPECT_EQ(why == nullptr, !answer.empty()) << bad;
    if (why == nullptr) {
      EXPECT_NE(answer, kClientFinal) << bad;
      EXPECT_NE(client.CheckServerFinal(kServerFinal), nullptr) << bad;
    }
  }
}

TEST(ScramTest, FreshNoncesCarryAGbkUserAndPasswordThrough) {
  const ScramVerifier v = DeriveScramVerifier("口令,=1", "salt-bytes", 4096);
  struct Case {
    const char* password;
    ScramServer::Check want;
  } cases[] = {{"口令,=1", ScramServer::Check::kProven}, {"口令,=2", ScramServer::Check::kWrongProof}};
  for (const Case& c : cases) {
    std::string clientNonce, serverNonce;
    ASSERT_TRUE(MakeScramNonce(clientNonce));
    ASSERT_TRUE(MakeScramNonce(serverNonce));
    EXPECT_NE(clientNonce, serverNonce);
    ScramClient client("交易员,=01", c.password, clientNonce);
    ScramServer server;
    ASSERT_EQ(server.TakeClientFirst(client.ClientFirst()), nullptr);
    EXPECT_EQ(server.User(), "交易员,=01");
    std::string clientFinal, serverFinal;
    ASSERT_EQ(client.TakeServerFirst(server.ServerFirst(v, serverNonce), clientFinal), nullptr);
    EXPECT_EQ(server.TakeClientFinal(clientFinal, serverFinal), c.want) << c.password;
    if (c.want == ScramServer::Check::kProven) {
      EXPECT_EQ(client.CheckServerFinal(serverFinal), nullptr);
    }
  }
}

}  // namespace
