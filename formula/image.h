// The compiled formula image: header and table records, the vocabulary's codes, checking and relocation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/afx/bytes.h"

#pragma pack(push, 1)

struct ST_FormerParam {
  char szName[9];
  char szNote[17];
  float fMin;
  float fMax;
  float fDefault;
  float fValue;  // FLT_MAX when the slot is unused
};
static_assert(sizeof(ST_FormerParam) == 42);

constexpr int FORMER_MAX_PARAMS = 6;
constexpr size_t FORMER_PARAM_BLOCK = 252;     // the six parameters
constexpr size_t FORMER_DISPLAY_HEADER = 303;  // what the editor and the parameter dialog edit

struct ST_FormerBody {
  ST_FormerParam aParams[FORMER_MAX_PARAMS];
  char cShownLines;
  uint8_t nAxisCount;
  uint8_t nRefLineCount;
  float afAxis[7];
  uint8_t nDivCount;
  float afDiv[4];
  uint8_t nOverlay;
  uint8_t bReversed;
  char cDecimals;
  int16_t nArgs;
  uint32_t dwArgs;
  int16_t nPool;
  uint32_t dwPool;
  int16_t nAttrs;
  uint32_t dwAttrs;
  int16_t nStmts;
  uint32_t dwStmts;
  int16_t nNodes;
};
static_assert(sizeof(ST_FormerBody) == 329);

// Arguments and leaf nodes: a type and 8 bytes whose meaning depends on it.
struct ST_FormerValue {
  int16_t nType;
  uint8_t abData[8];
};
static_assert(sizeof(ST_FormerValue) == 10);
using ST_FormerArg = ST_FormerValue;
using ST_FormerNode = ST_FormerValue;

struct ST_FormerAttr {
  int16_t nCode;
  int32_t nValue;
};
static_assert(sizeof(ST_FormerAttr) == 6);

struct ST_FormerStmt {
  uint32_t dwTree;
  uint8_t nKind;
  int16_t nName;
  int16_t nFirstAttr;
  int16_t nLastAttr;
};
static_assert(sizeof(ST_FormerStmt) == 11);

#pragma pack(pop)

// Node and value types.
constexpr int16_t FORMER_NODE_NUMBER = 1000;
constexpr int16_t FORMER_NODE_VAR = 1002;
constexpr int16_t FORMER_NODE_CALL = 1003;
constexpr int16_t FORMER_NODE_PARAM = 1004;
constexpr int16_t FORMER_NODE_STRING = 1005;
constexpr int16_t FORMER_NODE_BAR = 1006;
constexpr int16_t FORMER_NODE_TIME = 1008;
constexpr int16_t FORMER_NODE_INDEX = 1009;
constexpr int16_t FORMER_NODE_REAL_HQ = 1013;
constexpr int16_t FORMER_NODE_FINANCE = 1014;
constexpr int16_t FORMER_NODE_COMPOSITE = 1017;

// Operator node types (below 1000).
constexpr int16_t FORMER_OP_MUL = 42;
constexpr int16_t FORMER_OP_ADD = 43;
constexpr int16_t FORMER_OP_SUB = 45;
constexpr int16_t FORMER_OP_DIV = 47;
constexpr int16_t FORMER_OP_AND = 260;
constexpr int16_t FORMER_OP_OR = 261;
constexpr int16_t FORMER_OP_EQ = 262;
constexpr int16_t FORMER_OP_GT = 263;
constexpr int16_t FORMER_OP_LT = 264;
constexpr int16_t FORMER_OP_GE = 265;
constexpr int16_t FORMER_OP_LE = 266;
constexpr int16_t FORMER_NODE_NEG = 267;
constexpr int16_t FORMER_NODE_NOT = 268;

constexpr int16_t FORMER_ATTR_STYLE = 1010;
constexpr int16_t FORMER_ATTR_SIGNAL = 1011;
constexpr int16_t FORMER_ATTR_THICK = 1012;
constexpr int16_t FORMER_ATTR_COLOUR = 1016;

constexpr uint8_t FORMER_STMT_VAR = 2;
constexpr uint8_t FORMER_STMT_LINE = 10;

// The built-in functions: the word a formula calls and the id an image stores (stored ids: never
// renumber). The FORMER_FN_ constants and the lexer's words are both made from this one list.
#define FORMER_FUNCTIONS(X) \
  X(MA, 2100) X(EMA, 2101) X(EXPMEMA, 2103) X(SMA, 2104) X(MEMA, 2105) X(REF, 2106) X(EXPMA, 2107) \
  X(SUM, 2120) X(COUNT, 2121) X(HHV, 2122) X(LLV, 2123) X(HHVBARS, 2124) X(LLVBARS, 2125) X(SAR, 2126) \
  X(BACKSET, 2128) X(AVEDEV, 2161) X(DEVSQ, 2162) X(VARP, 2163) X(VAR, 2164) X(STDP, 2165) X(STD, 2166) \
  X(FORCAST, 2167) X(SLOPE, 2168) X(DMA, 2171) X(WINNER, 2172) X(COST, 2173) X(BARSCOUNT, 2181) \
  X(SUMBARS, 2182) X(FILTER, 2183) X(REFDATE, 2184) X(BARSLAST, 2185) X(BARSSINCE, 2186) \
  X(BARSLASTCOUNT, 2187) X(ZIG, 2188) X(PEAK, 2189) X(PEAKBARS, 2190) X(TROUGH, 2191) X(TROUGHBARS, 2192) \
  X(CROSS, 2200) X(LONGCROSS, 2201) X(EXIST, 2202) X(EVERY, 2203) X(LAST, 2204) X(UPNDAY, 2206) \
  X(DOWNNDAY, 2207) X(RETRUN, 2208) X(IF, 2300) X(IFN, 2301) X(MAX, 2302) X(MIN, 2303) X(SIN, 2401) \
  X(COS, 2402) X(TAN, 2403) X(ASIN, 2404) X(ACOS, 2405) X(ATAN, 2406) X(EXP, 2407) X(LN, 2408) X(LOG, 2409) \
  X(ABS, 2410) X(SQRT, 2411) X(POW, 2412) X(DRAWTEXT, 2500) X(DRAWICON, 2501) X(STICKLINE, 2502) \
  X(PARTLINE, 2503)
#define FORMER_FN_DEFINE(word, id) constexpr int FORMER_FN_##word = id;
FORMER_FUNCTIONS(FORMER_FN_DEFINE)
#undef FORMER_FN_DEFINE

struct FormerFunctionWord {
  const char* word;
  int id;
};
// Every word that calls a built-in function; IFF is a second spelling of IF.
#define FORMER_FN_WORD(word, id) {#word, id},
inline constexpr FormerFunctionWord kFormerFunctionWords[] = {FORMER_FUNCTIONS(FORMER_FN_WORD){"IFF", FORMER_FN_IF}};
#undef FORMER_FN_WORD

// Bounds of the id ranges the compiler and the analysis walks single out.
constexpr int FORMER_FN_HISTORY_FIRST = 2170;  // from here on the result depends on whole histories
constexpr int FORMER_FN_ZIG_LAST = 2199;

constexpr int FORMER_BAR_OPENINT = 6;

// Limits of the tables; the header's counts are 16-bit.
constexpr int FORMER_MAX_STMTS = 340;
constexpr int FORMER_MAX_ARGS = 1300;
constexpr int FORMER_MAX_ATTRS = 420;
constexpr int FORMER_MAX_NODES = 32767;
constexpr int FORMER_MAX_POOL = 32767;

// Value payloads.
inline double FormerValueNumber(const ST_FormerValue& v) { return LoadLE<double>(v.abData); }
inline int32_t FormerValueInt(const ST_FormerValue& v, int which) { return LoadLE<int32_t>(v.abData + 4 * which); }
ST_FormerValue MakeFormerNumber(double d);
ST_FormerValue MakeFormerInts(int16_t type, int32_t first, int32_t second);

// Operator operands (addresses) and call fields.
inline bool FormerIsOperator(int16_t type) { return type < 1000; }
inline bool FormerIsUnary(int16_t type) { return type == FORMER_NODE_NEG || type == FORMER_NODE_NOT; }
inline uint32_t FormerNodeOperand(const ST_FormerNode& n, int which) { return LoadLE<uint32_t>(n.abData + 4 * which); }
// which: 0 id, 1 first, 2 last, 3 warm-up
inline int16_t FormerCallField(const ST_FormerNode& n, int which) { return LoadLE<int16_t>(n.abData + 2 * which); }

// The empty header: no parameters (current values FLT_MAX), blank decimals, no tables.
void ResetFormerBody(ST_FormerBody* body);
// Leading parameter slots whose name is neither empty nor begins with a blank, at most 6.
int GetFormerParamCount(const ST_FormerBody& body);
// 329 + 10 arguments + pool + 6 attributes + 11 statements + 10 nodes; 0 for a negative count.
size_t FormerImageLength(const ST_FormerBody& body);

// An image as one block in the stored layout. In memory every address inside it is an offset from the
// block's first byte (base 0); a stored copy carries the base recorded beside it.
struct FormerImage {
  std::vector<uint8_t> block;

  ST_FormerBody Header() const;
  ST_FormerArg Arg(int i) const;
  ST_FormerAttr Attr(int i) const;
  ST_FormerStmt Stmt(int i) const;
  ST_FormerNode Node(int i) const;
  // Index in the node table of a node address (offset), -1 outside the table.
  int NodeIndex(uint32_t address) const;
  // The NUL-terminated text at a pool offset; "" outside the pool.
  const char* PoolText(int offset) const;
  // Where each table starts in the block.
  size_t ArgsAt() const { return sizeof(ST_FormerBody); }
  size_t PoolAt() const;
  size_t AttrsAt() const;
  size_t StmtsAt() const;
  size_t NodesAt() const;
};

// The block of an empty header: exactly 329 bytes, table addresses null.
FormerImage MakeEmptyFormerImage(const ST_FormerBody& header);

// True when the block is an image laid out at base: counts, lengths, every table address, tree and
// operand address inside its table (operands after their node, so trees are finite), every argument
// and attribute range, every pool text terminated, and every variable naming an earlier statement.
bool CheckFormerImage(const uint8_t* block, size_t length, uint32_t base);

// Adds delta to the four table addresses, every statement's tree address and every operand address.
// The block must have passed CheckFormerImage.
void RelocateFormerImage(uint8_t* block, size_t length, uint32_t delta);

// Copies a checked stored image and relocates the copy by destination base - source base.
void CopyFormerImage(const uint8_t* source, size_t length, uint32_t sourceBase, uint8_t* destination,
                     uint32_t destinationBase);

// A readable listing of every table of an image, one item a line, for tests and logs.
std::string DumpFormerImage(const FormerImage& image);
