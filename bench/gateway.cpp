// Trading gateway wire: frames cut from a recorded stream, envelopes sealed and opened with the key
// schedules a session keeps.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "trade/session/gateway_cipher.h"
#include "trade/session/gateway_wire.h"

namespace {

// Benchmarks that time frame reading and envelope sealing and opening. The reader benchmark feeds
// a prebuilt stream in pieces to one reader, which reports packets to this listener; its total
// becomes the frame rate. The envelope benchmarks set up buffers and keys before timing, and keep
// one key object through the loop.
struct Counter : CGwFrameReader::Listener {
  int64_t frames = 0;
  void OnGwKeepAlive() override {}
  void OnGwFrame(std::unique_ptr<uint8_t[]>, uint32_t) override { ++frames; }
};

// A stream of order reports as the gateway sends them (100-byte packets), with keep-alives between.
std::vector<uint8_t> RecordedStream(int frames) {
  std::vector<uint8_t> stream;
  std::vector<uint8_t> packet(sizeof(ST_GwReplyHead) + sizeof(ST_GwOrderReport), 0x31);
  for (int i = 0; i < frames; ++i) {
    uint8_t head[kGwFrameHeadSize];
    GwPutFrameHead(static_cast<uint32_t>(packet.size()), head);
    stream.insert(stream.end(), head, head + sizeof head);
    stream.insert(stream.end(), packet.begin(), packet.end());
    // Frames 0, 16 and so on to 992 get a trailing keep-alive, so 1000 frames carry 63 of them.
    if (i % 16 == 0) stream.push_back(GW_KEEPALIVE);
  }
  return stream;
}

void BM_FrameReader(benchmark::State& state) {
  const std::vector<uint8_t> stream = RecordedStream(1000);
  const size_t piece = static_cast<size_t>(state.range(0));
  // Reader and counter outlive the passes. The stream ends on a whole packet, so replaying it from
  // the start keeps the framing aligned.
  CGwFrameReader reader;
  Counter counter;
  for (auto _ : state) {
    // With 64-byte pieces a 100-byte packet always spans several calls; the last piece is cut to
    // what remains.
    for (size_t i = 0; i < stream.size(); i += piece)
      reader.Feed(stream.data() + i, std::min(piece, stream.size() - i), counter);
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(counter.frames), benchmark::Counter::kIsRate);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_FrameReader)->Arg(1024)->Arg(64);

void BM_EnvelopeSeal(benchmark::State& state) {
  const std::vector<uint8_t> plain(static_cast<size_t>(state.range(0)), 0x42);
  std::vector<uint8_t> out(GwEnvelopeSize(plain.size()));
  uint8_t fixed[8];
  GetGwFixedKey(fixed);
  // Declared outside the loop so that every seal is handed the same key object.
  GwSealKeys keys;
  for (auto _ : state) {
    benchmark::DoNotOptimize(GwSealEnvelope(plain.data(), plain.size(), "12345678", fixed, out.data(), &keys));
  }
  state.counters["seals/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EnvelopeSeal)->Arg(51)->Arg(1024);

void BM_EnvelopeOpen(benchmark::State& state) {
  const std::vector<uint8_t> plain(static_cast<size_t>(state.range(0)), 0x42);
  std::vector<uint8_t> sealed(GwEnvelopeSize(plain.size()));
  uint8_t fixed[8];
  GetGwFixedKey(fixed);
  GwSealEnvelope(plain.data(), plain.size(), "12345678", fixed, sealed.data());
  std::vector<uint8_t> work(sealed.size());
  GwOpenKeys keys;
  for (auto _ : state) {
    // The open call takes a writable buffer, so each pass starts from a fresh sealed copy; the
    // timing includes this copy.
    std::memcpy(work.data(), sealed.data(), sealed.size());
    benchmark::DoNotOptimize(GwOpenEnvelope(work.data(), work.size(), fixed, &keys));
  }
  state.counters["opens/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EnvelopeOpen)->Arg(51)->Arg(1024);

}  // namespace
