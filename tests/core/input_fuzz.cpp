// Feeds cut and bit-flipped initial-data, contract-update and pushed-quote packets, cache files and
// the quote column file to the parsers; built with AddressSanitizer and UBSan, so any read or write outside a buffer fails.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

#include "market_fixture.h"
#include "platform/afx/atomic_file.h"
#include "core/code_tables.h"
#include "core/composite_fields.h"
#include "core/frame_settings.h"
#include "core/grid_layouts.h"
#include "core/price_alerts.h"
#include "core/quote_columns.h"
#include "core/quote_store.h"
#include "core/table_line.h"

namespace {

class InputFuzz : public MarketFixture {
 protected:
  // Returns a damaged copy, cut short or with bits flipped, and leaves the source intact for the
  // next round. The generator has a fixed seed, so a failing round comes back on the next run.
  SimPacket Damage(const SimPacket& p) {
    SimPacket d = p;
    switch (rng_() % 3) {
      case 0:
        // The new length runs from 0 to the full size: a packet of 10 bytes keeps 0 to 10. The
        // result can therefore be empty or undamaged, and callers must not expect every packet to
        // be refused.
        d.resize(rng_() % (d.size() + 1));
        break;
      case 1:
        // One to three flips, each of a single bit; two that land on the same bit cancel out,
        // which again leaves a good packet.
        for (int n = 1 + static_cast<int>(rng_() % 3); n > 0 && !d.empty(); --n)
          d[rng_() % d.size()] ^= static_cast<uint8_t>(1u << (rng_() % 8));
        break;
      default:
        // Flip a bit among the counts and heads, where a fault does most harm.
        if (!d.empty()) d[rng_() % std::min<size_t>(d.size(), 300)] ^= static_cast<uint8_t>(1u << (rng_() % 8));
        break;
    }
    return d;
  }
  // Exercises the tables after a packet was taken, so inconsistent tables show.
  void UseTables() {
    for (int i = 0; i < 50; ++i) {
      ST_ContractKey key{};
      // The count is tested before the modulo, since a refused load can leave a table empty and a
      // remainder by zero is undefined. With both tables empty the key stays zeroed and the lookup
      // still runs.
      if (g_nQhCodes > 0 && rng_() % 2) {
        int idx = static_cast<int>(rng_() % static_cast<unsigned>(g_nQhCodes));
        // Seven bytes are the market and the six code characters; selector and index are set
        // separately.
        std::memcpy(&key, &g_pQhCodes[idx], 7);
        key.selector = static_cast<uint8_t>(rng_() % 3 == 0 ? 240 : rng_() % 25);
        ResolveRelativeContract(&key);
      } else if (g_nZqCodes > 0) {
        std::memcpy(&key, &g_pZqCodes[rng_() % static_cast<unsigned>(g_nZqCodes)], 7);
      }
      // The index is random over the whole 16-bit range, negatives included, so the lookup meets
      // indexes that do not belong to the code.
      key.index = static_cast<int16_t>(rng_());
      FindCodeRec(&key, rng_() % 2);
    }
    SimPacket push = EncodeRandomPush(sim_, 50, 50, 4);
    OnPushQuote(push.data(), push.size());
  }
  std::mt19937 rng_{12345};
};

// A damaged push may still be well formed, for example with one bit of a price changed, so
// acceptance is no failure. What is checked is that a refusal leaves both the generation and the
// quotes as they were, which rules out a push that is half applied before its fault is found.
TEST_F(InputFuzz, DamagedPushesNeverReachOutsideTheQuotes) {
  LoadMarket();
  for (int i = 0; i < 3000; ++i) {
    SimPacket good = EncodeRandomPush(sim_, 30, 30, 4);
    SimPacket bad = Damage(good);
    // Copying and comparing the whole quote table is slow, so it is done in 150 of the 3000
    // rounds; the generation is checked on each refusal.
    bool check = i % 20 == 0;
    std::string before;
    if (check)
      before = std::string(reinterpret_cast<const char*>(g_pZqHq), sizeof(ST_ZqHq) * static_cast<size_t>(g_nZqCodes));
    int16_t generation = g_nHqGeneration;
    if (!OnPushQuote(bad.data(), bad.size())) {
      EXPECT_EQ(g_nHqGeneration, generation);
      if (check) {
        EXPECT_EQ(0, std::memcmp(before.data(), g_pZqHq, before.size()));
      }
    }
  }
}

TEST_F(InputFuzz, DamagedInitialDataIsRefusedOrTakenWhole) {
  SimPacket zq = EncodeZqInit(sim_), qh = EncodeQhInit(sim_);
  LoadMarket();
  std::vector<int> changes;
  // Picks are independent, so the update may name the same contract twice.
  for (int i = 0; i < 20; ++i) changes.push_back(static_cast<int>(rng_() % sim_.Contracts().size()));
  SimPacket update = EncodeQhUpdate(sim_, changes, sim_.DataTime());
  for (int i = 0; i < 240; ++i) {
    const SimPacket& source = i % 3 == 0 ? zq : i % 3 == 1 ? qh : update;
    SimPacket bad = Damage(source);
    // Taken afresh each round, because an accepted packet and the push inside UseTables both
    // change the tables. A refused packet must leave every byte of this snapshot as it was.
    std::string before = SnapshotTables();
    if (!Feed(bad)) {
      EXPECT_EQ(SnapshotTables(), before) << i;
    }
    UseTables();
    // Accepted damage piles up in the tables, so good data is loaded again after every 40 rounds,
    // at i = 39, 79 and so on. Later packets then also meet well-formed tables.
    if (i % 40 == 39) LoadMarket();
  }
}

TEST_F(InputFuzz, DamagedCacheFilesAreRefusedOrTakenWhole) {
  SimPacket zq = EncodeZqInit(sim_), qh = EncodeQhInit(sim_);
  for (int i = 0; i < 60; ++i) {
    // Starting from empty tables makes the contract count below the work of this load alone.
    FreeInitDataTables();
    RecordingHost host;
    CInitData init(&host);
    SimPacket bad = Damage(zq);
    ASSERT_TRUE(WriteFileAtomic(AppFile(ZQ_CACHE_FILE), bad.data(), bad.size()));
    bad = Damage(qh);
    ASSERT_TRUE(WriteFileAtomic(AppFile(QH_CACHE_FILE), bad.data(), bad.size()));
    int result = init.LoadInitDataFile(QH_CACHE_FILE);
    EXPECT_TRUE(result == 0 || result == 1);
    // A load that reports 0 must leave no contracts behind, even if it failed partway.
    if (result == 0) {
      EXPECT_EQ(g_nQhCodes, 0);
    }
    UseTables();
  }
}

TEST_F(InputFuzz, DamagedQuoteColumnFilesLeaveTheTwoListsAlike) {
  std::ifstream in(std::string(SHUOHE_SOURCE_DIR) + "/dist/TblCol.cfg", std::ios::binary);
  SimPacket good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(good.empty());
  std::string settings = AppFile("viDadevi.cfg");
  // The settings stay the same and undamaged, so differences between rounds come from the column
  // file. Whatever columns survive, the entries taken from 大单抬头 must stay below their count, as
  // the last loop checks.
  std::ofstream(settings, std::ios::binary) << "[Setup]\r\n大单抬头=40 64 41 999\r\n";
  for (int i = 0; i < 200; ++i) {
    SimPacket bad = Damage(good);
    ASSERT_TRUE(WriteFileAtomic(AppFile("TblCol.cfg"), bad.data(), bad.size()));
    int stop = LoadQuoteColumns(AppFile("TblCol.cfg").c_str(), settings.c_str());
    // Fatal on mismatch, since the two lists are read by the same column number.
    ASSERT_EQ(g_colDefs.GetSize(), g_quoteColumns.GetSize());
    // A result of 0 or more is the number of columns kept when loading stopped: 12 would mean that
    // both lists hold 12 columns and the 大单抬头 list is empty.
    if (stop >= 0) {
      EXPECT_EQ(g_colDefs.GetSize(), stop);
      EXPECT_EQ(g_dadanColumns.GetSize(), 0);
    }
    for (int c = 0; c < g_quoteColumns.GetSize(); ++c)
      EXPECT_LT(std::strlen(static_cast<const ST_TableLine*>(g_quoteColumns[c])->title), sizeof(ST_TableLine::title));
    for (int c = 0; c < g_dadanColumns.GetSize(); ++c) EXPECT_LT(g_dadanColumns[c], g_quoteColumns.GetSize());
  }
  FreeQuoteColumns();
}

TEST_F(InputFuzz, DamagedLayoutFieldAndAlertFilesKeepTheirLimits) {
  LoadMarket();
  for (int i = 0; i < GRID_LAYOUT_SLOTS; ++i) {
    // Each slot gets a rotation of 0 to 5, so slot 1 holds 1 2 3 4 5 0. Every column appears once
    // and stays below the six widths.
    for (uint32_t c = 0; c < 6; ++c) g_gridLayoutOrder[i].push_back((c + static_cast<uint32_t>(i)) % 6);
    g_gridLayoutWidths[i].assign(6, 50);
    g_gridLayoutModified[i] = 1;
  }
  ASSERT_TRUE(SaveGridLayouts(AppFile("GridColInfo.dat")));
  ST_CompositeField field{};
  std::memcpy(&field.keyA, &g_pQhCodes[1], 7);
  for (int i = 0; i < COMPOSITE_ITEMS; ++i) {
    ST_CompositeFieldItem item{};
    std::strcpy(item.szFormula, "SPREAD");
    std::strcpy(item.szField, "价差");
    item.nParams = 6;
    field.SetItem(i, item);
  }
  g_compositeFields.assign(3, field);
  g_bCompositeDirty = 1;
  ASSERT_TRUE(SaveCompositeFields(AppFile("FmFld.dat")));
  std::string grid, fields;
  // The saved files are read back whole, so damage starts from bytes that the program's own
  // writers produced.
  ASSERT_TRUE(ReadWholeFile(AppFile("GridColInfo.dat"), grid));
  ASSERT_TRUE(ReadWholeFile(AppFile("FmFld.dat"), fields));
  SimPacket goodGrid(grid.begin(), grid.end()), goodFields(fields.begin(), fields.end()), goodAlerts;
  for (int i = 0; i < 20; ++i) {
    ST_PredictAlert a{};
    std::memcpy(&a.key, &g_pQhCodes[i], 7);
    a.key.index = static_cast<int16_t>(i);
    a.upper = 1;
    const auto* b = reinterpret_cast<const uint8_t*>(&a);
    // The alert file is simply the records one after another, so the good sample is built from
    // their raw bytes without a save.
    goodAlerts.insert(goodAlerts.end(), b, b + sizeof a);
  }
  g_bPredictAlertOn = 1;
  for (int i = 0; i < 200; ++i) {
    SimPacket bad = Damage(goodGrid);
    ASSERT_TRUE(WriteFileAtomic(AppFile("GridColInfo.dat"), bad.data(), bad.size()));
    LoadGridLayouts(AppFile("GridColInfo.dat"));
    for (int s = 0; s < GRID_LAYOUT_SLOTS; ++s) {
      ASSERT_EQ(g_gridLayoutOrder[s].size(), g_gridLayoutWidths[s].size());
      // An order entry serves as an index into the widths, so one equal to their count would
      // already be outside.
      for (uint32_t column : g_gridLayoutOrder[s]) EXPECT_LT(column, g_gridLayoutWidths[s].size()) << "the grid maps through the order";
    }
    bad = Damage(goodFields);
    ASSERT_TRUE(WriteFileAtomic(AppFile("FmFld.dat"), bad.data(), bad.size()));
    LoadCompositeFields(AppFile("FmFld.dat"));
    for (const ST_CompositeField& f : g_compositeFields) {
      for (int k = 0, n = f.ItemCount(); k < n; ++k) {
        ST_CompositeFieldItem item = f.Item(k);
        // A length below the array size proves that the terminator lies inside the field, even
        // when the file's bytes had none.
        EXPECT_LT(std::strlen(item.szFormula), sizeof item.szFormula);
        EXPECT_LT(std::strlen(item.szField), sizeof item.szField);
        EXPECT_LE(item.nParams, COMPOSITE_PARAMS);
      }
    }
    bad = Damage(goodAlerts);
    ASSERT_TRUE(WriteFileAtomic(AppFile("PredictAlert.dat"), bad.data(), bad.size()));
    LoadPredictAlerts(AppFile("PredictAlert.dat"));
    // Loaded alerts are run as well as read: a damaged key may match nothing, but a reported hit
    // must name a code the tables can find.
    CheckAlertRecords(g_predictAlerts, [](void*, const ST_AlertHit& hit) { EXPECT_NE(GetCodeRecById(hit.codeId), nullptr); },
                      nullptr);
  }
  // These tables are globals that outlive the fixture, so they are reset for the tests that
  // follow.
  g_bPredictAlertOn = 0;
  g_predictAlerts.clear();
  g_compositeFields.clear();
  g_bCompositeDirty = 0;
  for (int i = 0; i < GRID_LAYOUT_SLOTS; ++i) g_gridLayoutModified[i] = 0;
}

}  // namespace
