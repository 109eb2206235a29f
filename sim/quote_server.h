// The quote server's end of the comm wire: login, keep-alive, packets to a pluggable handler, pushes,
// the speed-test datagram, and fault switches for tests.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/net/scram.h"
#include "sim/client_limits.h"

struct QuoteServerOptions {
  uint16_t port = 0;  // TCP on 127.0.0.1; 0 picks a free port whose port + 1 is free for the speed test
  int16_t serverDay = 0;
  int32_t curVersion = 421;
  int32_t minVersion = 421;
  int32_t capacity = 0;            // reported to the speed test; 0 = unlimited
  int32_t reportedUsers = -1;      // users reported to the speed test; -1 = the clients logged in
  int speedTestDelayMs = 0;        // the speed test's answer waits this long
  bool withholdSpeedTest = false;  // no speed-test answer at all, as behind a firewall
  bool captureReceived = false;    // keep every byte received, for ReceivedBytes
  uint32_t scramIterations = kScramMinIterations;  // of the verifiers AddAccount derives
  sim::ClientLimits limits;
};

class QuoteServer {
 public:
  // Runs on the server thread for every packet of a logged-in client; may call Push.
  using PacketHandler = std::function<void(int client, const uint8_t* packet, size_t size)>;

  enum class Malformed { kOversizedLength, kZeroLength, kShortPacket };

  explicit QuoteServer(QuoteServerOptions options = {});
  ~QuoteServer();
  QuoteServer(const QuoteServer&) = delete;
  QuoteServer& operator=(const QuoteServer&) = delete;

  bool Start();
  void Stop();
  uint16_t Port() const { return port_; }
  uint16_t UdpPort() const { return static_cast<uint16_t>(port_ + 1); }

  // Keeps only the account's verifier, derived here under a fresh salt.
  bool AddAccount(const std::string& user, std::string_view password);
  void SetLoginReply(int16_t serverDay, int32_t curVersion, int32_t minVersion);
  void SetPacketHandler(PacketHandler handler);

  // Sends a packet (it begins with ST_ReqHead) to a logged-in client; false for any other client.
  bool Push(int client, const void* packet, size_t size);
  std::vector<int> LoggedInClients() const;
  // The user a logged-in client proved to be (empty for any other client), and that user's clients.
  std::string ClientUser(int client) const;
  std::vector<int> ClientsOfUser(const std::string& user) const;

  // Faults: close every connection now; stop answering (challenges, logins, keep-alives, speed
  // tests and the handler; pushes still go out); send nothing at all to logged-in clients, keeping
  // their connections open and reading them (a black hole); send a broken frame to a client.
  void DropAll();
  void SetWithholdReplies(bool on);
  // Login faults: a server signature that does not match (as from a server without the verifier);
  // an iteration count announced in place of the verifier's (0: the verifier's own).
  void SetBadServerSignature(bool on) { badSignature_ = on; }
  void SetAnnouncedIterations(uint32_t count) { announcedIterations_ = count; }
  void SetBlackHoleAfterLogin(bool on);
  bool SendMalformed(int client, Malformed kind);

  std::string ReceivedBytes() const;
  // When bytes last left for a client's socket: where a pushed packet's way to the client begins.
  sim::SimClock::time_point LastSent() const { return sim::SimClock::time_point(sim::SimClock::duration(lastSent_.load())); }
  int KeepAlives() const { return keepAlives_; }
  int RefusedLogins() const { return refused_; }
  int SpeedTestAnswers() const { return speedAnswers_; }
  const sim::DropCounts& Drops() const { return drops_; }

 private:
  struct Client;
  void Loop();
  void Wake();
  void Accept();
  void AnswerSpeedTest();
  // Sends the delayed answers that are due; returns the ms until the next one, -1 when none waits.
  int SendDueSpeedAnswers();
  bool ReadClient(Client& c);
  bool HandleFrame(Client& c, uint8_t type, const std::vector<uint8_t>& payload);
  bool HandleLogin(Client& c, uint8_t type, const std::vector<uint8_t>& payload);
  void Refuse(Client& c);
  bool Flush(Client& c);
  // False when the bytes would pass the client's outbox cap: the client is then dropped.
  bool Queue(Client& c, const std::string& bytes);
  // Closes clients past their login or idle deadline; returns the ms until the next deadline.
  int ExpireClients();
  void Drop(Client& c, std::atomic<int>& count, const char* why);

  QuoteServerOptions options_;
  uint16_t port_ = 0;
  int listenFd_ = -1;
  int udpFd_ = -1;
  int wakeFd_ = -1;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> dropAll_{false};
  std::atomic<bool> withhold_{false};
  std::atomic<bool> badSignature_{false};
  std::atomic<uint32_t> announcedIterations_{0};
  std::atomic<bool> blackHole_{false};
  std::atomic<sim::SimClock::rep> lastSent_{0};
  std::atomic<int> keepAlives_{0};
  std::atomic<int> refused_{0};
  std::atomic<int> speedAnswers_{0};
  sim::DropCounts drops_;
  sim::AcceptBackoff acceptBackoff_{"quote server", 0};
  sim::SimClock::time_point acceptPausedUntil_{};

  mutable std::recursive_mutex mutex_;  // the handler runs under it and may Push
  std::map<std::string, ScramVerifier> accounts_;
  PacketHandler handler_;
  std::map<int, std::unique_ptr<Client>> clients_;
  int nextClient_ = 1;
  std::string received_;
  struct DelayedAnswer {
    sim::SimClock::time_point due;
    std::string datagram;
    std::string to;  // the sender's sockaddr bytes
  };
  std::deque<DelayedAnswer> delayedAnswers_;  // the loop thread's own, in due order
};
