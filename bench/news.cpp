// The news store's hot paths: pushes into a full and a roomy table, an overlapping packet, lookups
// by id, an 8 KB text reply, and news.dat's load and save.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "market/news_store.h"
#include "platform/afx/bytes.h"

namespace {

// Feeds hand-built title packets to the global news table and times the store's own functions on
// it. A Store object opens the table and closes it at the end of its scope, and Fill must come
// after it, as it sets the count to 0 and merges even ids from 2 up to 2n. The pushes then choose
// their ids relative to those. The load and save benches work on a temporary file of raw records
// instead, and the text reply bench needs no table at all.
std::vector<uint8_t> TitlePacket(uint32_t firstId, int n, uint32_t step = 1) {
  std::vector<uint8_t> p(NEWS_TITLES_HEAD + NEWS_WIRE_RECORD * static_cast<size_t>(n), 0);
  StoreLE<uint16_t>(p.data(), PKT_NEWS_PUSH);
  StoreLE<int32_t>(p.data() + 10, n);
  for (int i = 0; i < n; ++i) {
    uint8_t* r = p.data() + NEWS_TITLES_HEAD + NEWS_WIRE_RECORD * static_cast<size_t>(i);
    std::memset(r, ' ', 82);
    std::memcpy(r, "沪市公告: 第五届董事会第三次会议决议公告", 40);
    StoreLE<uint32_t>(r + 86, firstId + step * static_cast<uint32_t>(i));
    StoreLE<int16_t>(r + 91, 1);
  }
  return p;
}

void Fill(int n) {
  g_nNewsTitles = 0;
  std::vector<uint8_t> p = TitlePacket(2, n, 2);
  MergeNewsTitles(p.data(), p.size(), 1, nullptr, nullptr);
}

// The path names no real file, so the benches start without stored titles and Fill alone decides
// what the table holds.
struct Store {
  Store() { OpenNewsStore("/nonexistent/news.dat"); }
  ~Store() { CloseNewsStore(); }
};

void BM_PushFiveIntoFullTable(benchmark::State& state) {
  Store store;
  Fill(NEWS_CAPACITY);
  // Fill's highest id is 2 * NEWS_CAPACITY, so this is the next even id and lies above every
  // stored one.
  uint32_t next = 2 * NEWS_CAPACITY + 2;
  std::vector<uint8_t> p = TitlePacket(next, 5);
  for (auto _ : state) {
    // The ids are rewritten in place at offset 86, where TitlePacket put them. Without this the
    // second pass would bring five titles the table already has.
    for (int i = 0; i < 5; ++i) StoreLE<uint32_t>(p.data() + NEWS_TITLES_HEAD + NEWS_WIRE_RECORD * i + 86, next++);
    benchmark::DoNotOptimize(MergeNewsTitles(p.data(), p.size(), 1, nullptr, nullptr));
  }
}
BENCHMARK(BM_PushFiveIntoFullTable);

void BM_PushFiveWithRoom(benchmark::State& state) {
  Store store;
  Fill(1000);
  uint32_t next = 2002;
  std::vector<uint8_t> p = TitlePacket(next, 5);
  for (auto _ : state) {
    // Cuts the table back when fewer than five places are left. The ids keep rising, so the next
    // push is still new whichever 1000 titles stay.
    if (g_nNewsTitles > NEWS_CAPACITY - 5) g_nNewsTitles = 1000;
    for (int i = 0; i < 5; ++i) StoreLE<uint32_t>(p.data() + NEWS_TITLES_HEAD + NEWS_WIRE_RECORD * i + 86, next++);
    benchmark::DoNotOptimize(MergeNewsTitles(p.data(), p.size(), 1, nullptr, nullptr));
  }
}
BENCHMARK(BM_PushFiveWithRoom);

void BM_Overlapping200IntoFullTable(benchmark::State& state) {
  Store store;
  Fill(NEWS_CAPACITY);
  // Every other id replaces a stored title, the rest fall between them.
  std::vector<uint8_t> p = TitlePacket(4000, 200, 1);
  for (auto _ : state) benchmark::DoNotOptimize(MergeNewsTitles(p.data(), p.size(), 1, nullptr, nullptr));
}
BENCHMARK(BM_Overlapping200IntoFullTable);

void BM_FindNewsById(benchmark::State& state) {
  Store store;
  Fill(NEWS_CAPACITY);
  std::mt19937 rng(1);
  std::vector<uint32_t> ids(4096);
  // Ids are taken from the table itself, so each lookup is a hit, and the fixed seed repeats the
  // same sequence in every run.
  for (uint32_t& id : ids) id = g_pNewsTitles[rng() % NEWS_CAPACITY].newsId;
  size_t i = 0;
  // The mask wraps the index because the list length is a power of two: 4096 & 4095 is 0 again.
  for (auto _ : state) benchmark::DoNotOptimize(FindNewsById(ids[i++ & 4095]));
}
BENCHMARK(BM_FindNewsById);

void BM_TextReply8K(benchmark::State& state) {
  ST_NewsTitle title{};
  title.newsId = 123456;
  std::vector<uint8_t> p(NEWS_TEXT_HEAD + NEWS_MAX_TEXT, 'a');
  // The same 7 is passed to ReadNewsTextReply below, so change both together.
  StoreLE<int16_t>(p.data() + 8, 7);
  StoreLE<int16_t>(p.data() + 10, static_cast<int16_t>(NEWS_MAX_TEXT));
  std::string text;
  for (auto _ : state) benchmark::DoNotOptimize(ReadNewsTextReply(p.data(), p.size(), 7, title, &text));
}
BENCHMARK(BM_TextReply8K);

// The stream is a temporary, so it is closed when its statement ends and the file is complete
// before a bench opens it. The process id in the name keeps parallel runs apart.
struct NewsFile {
  NewsFile() {
    std::vector<ST_NewsTitle> records(100000);
    for (size_t i = 0; i < records.size(); ++i) records[i].newsId = static_cast<uint32_t>(i + 1);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(records.data()), static_cast<std::streamsize>(records.size() * sizeof(ST_NewsTitle)));
  }
  ~NewsFile() { std::filesystem::remove(path); }
  std::string path = (std::filesystem::temp_directory_path() / ("bench-news-" + std::to_string(getpid()) + ".dat")).string();
};

void BM_OpenNewsStore100k(benchmark::State& state) {
  NewsFile file;
  for (auto _ : state) benchmark::DoNotOptimize(OpenNewsStore(file.path));
  CloseNewsStore();
}
BENCHMARK(BM_OpenNewsStore100k)->Unit(benchmark::kMillisecond);

void BM_SaveNewsFile100k(benchmark::State& state) {
  NewsFile file;
  OpenNewsStore(file.path);
  for (auto _ : state) benchmark::DoNotOptimize(SaveNewsFile(file.path));
  CloseNewsStore();
}
BENCHMARK(BM_SaveNewsFile100k)->Unit(benchmark::kMillisecond);

}  // namespace
