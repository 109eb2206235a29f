// The after-market data packages: K-line packages merged into the history files (with their week
// and month files rebuilt from the day file), ex-rights packages into the ex-rights store, text
// packages written as files, and the import of a folder of package files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/afx/cstring.h"

constexpr uint16_t PACKAGE_FLAG = 0x8000;
constexpr int PACKAGE_KIND_BARS = 1;
constexpr int PACKAGE_KIND_EX_RIGHTS = 2;
constexpr int PACKAGE_KIND_TEXTS = 3;
constexpr size_t PACKAGE_HEAD = 10;
constexpr size_t PACKAGE_BAR_BLOCK_HEAD = 9;
constexpr size_t PACKAGE_TEXT_BLOCK_HEAD = 17;

// What the import tells its window, and the pump between blocks that stops it when false.
struct ST_ImportHooks {
  std::function<void(const char* text, uint16_t kind, int32_t done)> progress;
  std::function<bool()> pump;
};

// The chart period of a K-line package's content code (its type's low byte): day for 0x10 and
// 0x20, the minute file for 0x30-0x70, week 0x80, month 0x90; -1 for any other.
int PackagePeriod(uint8_t code);

// The history file of a block's contract for the period; empty for a market or code without one,
// and, unless folderOnly, when the period's folder does not exist (a non-zero return).
int MakePackagePath(CString& out, const uint8_t* block, int period, bool folderOnly);
// The file of a text package's block; empty for a kind without one.
void MakeTextPackagePath(CString& out, const uint8_t* block, uint8_t textKind);

// Writes the bytes as the whole file at once; false when nothing was written.
bool WriteWholeFile(const void* data, size_t length, const char* path);

// Rebuilds the week and month files of a contract from its day file.
void RollUpStockWeekMonth(const uint8_t* block);
void RollUpFuturesWeekMonth(const uint8_t* block, int32_t exchOffset);

// Each imports the blocks of one package; a block the bytes left cannot hold ends the package.
// The number of blocks imported.
int ImportPackageBars(const uint8_t* p, size_t size, const ST_ImportHooks& hooks, uint8_t code);
int ImportPackageTexts(const uint8_t* p, size_t size, const ST_ImportHooks& hooks, uint8_t textKind);
// Ex-rights blocks of Shanghai and Shenzhen stocks go into their market's ex-rights store.
int ImportPackageExRights(const uint8_t* p, size_t size, const ST_ImportHooks& hooks);
// By the type word: bars, ex-rights, texts; other kinds are skipped.
int ImportPackage(const uint8_t* p, size_t size, const ST_ImportHooks& hooks);
// Imports every "*.tmp" file of the folder and deletes it; false when the pump stopped it.
bool ImportDataPackages(const char* folder, const ST_ImportHooks& hooks);
