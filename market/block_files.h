// The user's blocks (watch lists): the files blk/<id>.blk of 10-byte records, read into report rows
// and written back, the add-to-block commands, and the names and ids BlkAttr.cfg keeps for them.
#pragma once

#include <cstdint>
#include <vector>

#include "pages/list_page_state.h"
#include "platform/afx/collections.h"
#include "platform/afx/cstring.h"
#include "platform/afx/types.h"

constexpr int MAIN_BLOCK_ID = 5000;  // 主自选板
constexpr UINT ID_ADD_TO_BLOCK = 34934;         // 加入主自选板: the row as it is
constexpr UINT ID_ADD_TO_BLOCK_NTH_LAST = 34946;  // 34935-34946: the variety's 1st-12th month
constexpr UINT ID_ADD_MAIN_CONTRACT = 34947;
constexpr UINT ID_ADD_ALL_CONTRACTS = 34948;
constexpr UINT ID_ADD_TO_USER_BLOCK_FIRST = 33800;  // 33799 + n: the n-th block of [UserBlock], n from 1
constexpr UINT ID_ADD_TO_USER_BLOCK_LAST = 33890;
constexpr char kUserBlockSection[] = "UserBlock";
inline constexpr char kNoFreeBlockId[] = "自选板数目已满, 无法再生成新的自选板!";
inline constexpr char kBlockNameTaken[] = "已有同名自选板, 产生失败!";

enum class BlockFileState : uint8_t { kMissing, kRead, kDamaged };
enum class BlockWriteResult : uint8_t { kWritten, kUnchanged, kDamaged, kFailed };

// blk/<id>.blk in the application directory.
CString BlockFilePath(int id);
// The block id of a 'Z' or 'X' definition: decimal digits only, 1 to 9 of them; false otherwise.
bool ParseBlockId(const char* text, int* id);
// Whether bytes are whole records with known selectors (0, 1-24, 240, 255).
bool IsBlockFileSound(const void* data, size_t size);
// What the user is told about a block file that is refused; GBK.
CString BlockFileDamagedText(const char* path);
// Whether a block or column-set name can be an INI key: not blanks only, no '=', '[' or ']', no
// leading ';'.
bool IsAcceptableIniName(const char* name);
// Sections of BlkAttr.cfg that deleting a block must never remove, though a block may be named so.
bool IsReservedBlkAttrSection(const char* name);

// The rows of a block file, resolved against today's code tables; with noExpand an entry for all
// contracts of a variety stays one row. A missing or damaged file gives no rows; a damaged one is
// left as it is.
int ReadBlockFile(std::vector<ST_BlkItem>* rows, const char* path, BOOL noExpand, BlockFileState* state = nullptr);
// Replaces the file by the rows (stock indexes written as stock numbers) in one atomic write; a
// damaged file stays as it is.
BlockWriteResult WriteBlockFile(const ST_BlkItem* rows, int count, const char* path);
// The same, without the rows an entry for all contracts of their variety covers.
BlockWriteResult WriteBlockFileMerged(const ST_BlkItem* rows, int count, const char* path);
// Adds the row to block blockId unless an equal entry is there; commandId 34935-34948 turns a
// contract with relative months into that relative entry. kWritten tells the frame.
BlockWriteResult AppendToBlock(UINT commandId, const ST_BlkItem* row, int blockId);
// The add-to-block commands: 34934-34948 add to the main block, 33800-33890 to a [UserBlock] block;
// a refused or failed write is told to the user.
void AddRowToBlockCommand(UINT commandId, const ST_BlkItem* row);

// The names and ids of [UserBlock] of BlkAttr.cfg, in file order.
void ReadUserBlocks(CStringArray* names, std::vector<int>* ids);
// The next free block id from the NewBlkId counter, skipping ids a block name or file uses; the
// counter is written to BlkAttr.cfg at once. 0 when every id up to 5999 is taken.
int TakeNewBlockId();
