/*
 * Holds the built-in functions' help as one constant table and writes two texts from it. The first
 * lists the type names and, per function, the short items that ParseFunctionHelp splits again; the
 * second holds the long explanations, each between an opening and a closing marker. The function
 * id ties the two together, so both texts have to come from the same table. Nothing here changes
 * at run time, and the calls need no order.
 */
#include "formula/function_table.h"

#include <cstdio>
#include <iterator>

namespace {

// A row's type is the position here counted from 1, so type 1 is the first name and type 6 the
// last. Inserting or moving a name shifts the meaning of the type in the rows below; a new name at
// the end leaves them as they are.
const char* const kTypes[] = {"均线与引用", "统计函数", "形态函数", "逻辑函数", "数学函数", "绘图函数"};

// The type number, not the position, puts a function in its group: row 2128 has type 1 although
// its neighbours have types 3 and 2. A blank inside insertText, name or description would shift or
// cut the items when the line is split again, while the explanation may hold blanks because it
// goes only into the other text. The longest name, BARSLASTCOUNT, takes 13 of the 16 bytes
// ParseFunctionHelp accepts; a longer one than 16 would stop its parsing at that row.
const FormerFunctionRow kRows[] = {
    {2100, 1, "MA(X,N)", "MA", "简单移动平均",
     "MA(X,N): X在最近N个周期的简单算术平均。\r\n例: MA(CLOSE,5) 为五日收盘均价。"},
    {2101, 1, "EMA(X,N)", "EMA", "指数平滑移动平均",
     "EMA(X,N): X的N周期指数平滑平均, 本周期权重为2/(N+1)。\r\n例: EMA(CLOSE,12)。"},
    {2103, 1, "EXPMEMA(X,N)", "EXPMEMA", "指数平滑平均",
     "EXPMEMA(X,N): 以前N个周期的简单平均起算的指数平滑平均。"},
    {2104, 1, "SMA(X,N,M)", "SMA", "加权移动平均",
     "SMA(X,N,M): X的N周期移动平均, 本周期权重为M/N, 要求N大于M。\r\n例: SMA(CLOSE,3,1)。"},
    {2105, 1, "MEMA(X,N)", "MEMA", "平滑移动平均",
     "MEMA(X,N): X的N周期平滑平均, 本周期权重为1/N。"},
    {2106, 1, "REF(X,N)", "REF", "向前引用",
     "REF(X,N): N个周期以前的X值。\r\n例: REF(CLOSE,1) 为前一周期的收盘价。"},
    {2107, 1, "EXPMA(X,N)", "EXPMA", "指数平均",
     "EXPMA(X,N): X的N周期指数平均, 与EMA同义。"},
    {2120, 2, "SUM(X,N)", "SUM", "求总和",
     "SUM(X,N): X在最近N个周期的总和, N为0时从第一个周期起累计。\r\n例: SUM(VOL,0) 为累计成交量。"},
    {2121, 2, "COUNT(X,N)", "COUNT", "统计满足条件",
     "COUNT(X,N): 最近N个周期中条件X成立的周期数。\r\n例: COUNT(CLOSE>OPEN,20) 为二十个周期中收阳的次数。"},
    {2122, 2, "HHV(X,N)", "HHV", "求最高值",
     "HHV(X,N): X在最近N个周期中的最高值, N为0时从第一个周期起。\r\n例: HHV(HIGH,30)。"},
    {2123, 2, "LLV(X,N)", "LLV", "求最低值",
     "LLV(X,N): X在最近N个周期中的最低值, N为0时从第一个周期起。\r\n例: LLV(LOW,30)。"},
    {2124, 2, "HHVBARS(X,N)", "HHVBARS", "最高值到今周期数",
     "HHVBARS(X,N): 最近N个周期中X的最高值到当前的周期数。"},
    {2125, 2, "LLVBARS(X,N)", "LLVBARS", "最低值到今周期数",
     "LLVBARS(X,N): 最近N个周期中X的最低值到当前的周期数。"},
    {2126, 3, "SAR(N,S,M)", "SAR", "抛物转向",
     "SAR(N,S,M): N个周期起算、步长S、极限值M的抛物转向点, S与M以百分数计。\r\n例: SAR(10,2,20)。"},
    {2128, 1, "BACKSET(X,N)", "BACKSET", "向前赋值",
     "BACKSET(X,N): X成立时, 把当前及以前共N个周期置为1。"},
    {2161, 2, "AVEDEV(X,N)", "AVEDEV", "平均绝对偏差",
     "AVEDEV(X,N): X在N个周期内对其平均值的平均绝对偏差。"},
    {2162, 2, "DEVSQ(X,N)", "DEVSQ", "偏差平方和",
     "DEVSQ(X,N): X在N个周期内对其平均值的偏差平方和。"},
    {2163, 2, "VARP(X,N)", "VARP", "总体方差",
     "VARP(X,N): X在N个周期内的总体样本方差。"},
    {2164, 2, "VAR(X,N)", "VAR", "估算方差",
     "VAR(X,N): X在N个周期内的估算样本方差。"},
    {2165, 2, "STDP(X,N)", "STDP", "总体标准差",
     "STDP(X,N): X在N个周期内的总体标准差。"},
    {2166, 2, "STD(X,N)", "STD", "估算标准差",
     "STD(X,N): X在N个周期内的估算标准差。\r\n例: STD(CLOSE,20)。"},
    {2167, 2, "FORCAST(X,N)", "FORCAST", "线性回归预测",
     "FORCAST(X,N): 以N个周期的线性回归得到的X的预测值。"},
    {2168, 2, "SLOPE(X,N)", "SLOPE", "线性回归斜率",
     "SLOPE(X,N): X在N个周期上的线性回归斜率。"},
    {2171, 1, "DMA(X,A)", "DMA", "动态移动平均",
     "DMA(X,A): 以A为平滑因子的动态移动平均, A须小于1。\r\n例: DMA(CLOSE,VOL/CAPITAL)。"},
    {2172, 3, "WINNER(CLOSE)", "WINNER", "获利盘比例",
     "WINNER(P): 价格P处的获利盘比例, 0到1之间。\r\n例: WINNER(CLOSE)。"},
    {2173, 3, "COST(10)", "COST", "成本分布价位",
     "COST(N): 有N%的持仓在该价位以下的价位。\r\n例: COST(10)。"},
    {2181, 3, "BARSCOUNT(X)", "BARSCOUNT", "有效数据周期数",
     "BARSCOUNT(X): 从X第一个有效数据起到当前的周期数。"},
    {2182, 3, "SUMBARS(X,A)", "SUMBARS", "累加到指定值的周期数",
     "SUMBARS(X,A): 把X向前累加到不小于A时所经过的周期数。"},
    {2183, 3, "FILTER(X,N)", "FILTER", "过滤连续信号",
     "FILTER(X,N): X成立后, 其后N个周期内的信号不再成立。"},
    {2184, 1, "REFDATE(X,D)", "REFDATE", "指定日期的值",
     "REFDATE(X,D): 日期D那个周期的X值。"},
    {2185, 3, "BARSLAST(X)", "BARSLAST", "上次成立到今",
     "BARSLAST(X): 上一次X成立到当前的周期数。\r\n例: BARSLAST(CLOSE>OPEN)。"},
    {2186, 3, "BARSSINCE(X)", "BARSSINCE", "首次成立到今",
     "BARSSINCE(X): 第一次X成立到当前的周期数。"},
    {2187, 3, "BARSLASTCOUNT(X)", "BARSLASTCOUNT", "连续成立周期数",
     "BARSLASTCOUNT(X): 到当前为止X连续成立的周期数。"},
    {2188, 3, "ZIG(K,N)", "ZIG", "之字转向",
     "ZIG(K,N): 价格K(0开盘 1最高 2最低 3收盘)变化超过N%时转向的之字线。\r\n例: ZIG(3,5)。"},
    {2189, 3, "PEAK(K,N,M)", "PEAK", "波峰值",
     "PEAK(K,N,M): 之字转向ZIG(K,N)的前M个波峰的值。"},
    {2190, 3, "PEAKBARS(K,N,M)", "PEAKBARS", "波峰到今周期数",
     "PEAKBARS(K,N,M): 之字转向ZIG(K,N)的前M个波峰到当前的周期数。"},
    {2191, 3, "TROUGH(K,N,M)", "TROUGH", "波谷值",
     "TROUGH(K,N,M): 之字转向ZIG(K,N)的前M个波谷的值。"},
    {2192, 3, "TROUGHBARS(K,N,M)", "TROUGHBARS", "波谷到今周期数",
     "TROUGHBARS(K,N,M): 之字转向ZIG(K,N)的前M个波谷到当前的周期数。"},
    {2200, 4, "CROSS(A,B)", "CROSS", "上穿",
     "CROSS(A,B): A从下方向上穿过B时为1, 否则为0。\r\n例: CROSS(MA(CLOSE,5),MA(CLOSE,10)) 为五日线上穿十日线。"},
    {2201, 4, "LONGCROSS(A,B,N)", "LONGCROSS", "维持后上穿",
     "LONGCROSS(A,B,N): A在N个周期内都小于B, 本周期A上穿B时为1。"},
    {2202, 4, "EXIST(X,N)", "EXIST", "存在",
     "EXIST(X,N): 最近N个周期内X至少成立一次时为1。"},
    {2203, 4, "EVERY(X,N)", "EVERY", "一直存在",
     "EVERY(X,N): 最近N个周期内X一直成立时为1。"},
    {2204, 4, "LAST(X,A,B)", "LAST", "持续存在",
     "LAST(X,A,B): 从前A个周期到前B个周期X一直成立时为1。"},
    {2206, 4, "UPNDAY(X,N)", "UPNDAY", "连涨",
     "UPNDAY(X,N): X连续N个周期上涨时为1。"},
    {2207, 4, "DOWNNDAY(X,N)", "DOWNNDAY", "连跌",
     "DOWNNDAY(X,N): X连续N个周期下跌时为1。"},
    {2208, 4, "RETRUN(X)", "RETRUN", "无效值",
     "RETRUN(X): 每个周期都给出无效值, 该线不画。"},
    {2300, 4, "IF(X,A,B)", "IF", "条件选择",
     "IF(X,A,B): X成立时取A, 否则取B; 也可写作IFF。\r\n例: IF(CLOSE>OPEN,HIGH,LOW)。"},
    {2301, 4, "IFN(X,A,B)", "IFN", "反条件选择",
     "IFN(X,A,B): X不成立时取A, 否则取B。"},
    {2302, 5, "MAX(A,B)", "MAX", "较大值",
     "MAX(A,B): A与B中的较大者。"},
    {2303, 5, "MIN(A,B)", "MIN", "较小值",
     "MIN(A,B): A与B中的较小者。"},
    {2401, 5, "SIN(X)", "SIN", "正弦",
     "SIN(X): X的正弦, X以弧度计。"},
    {2402, 5, "COS(X)", "COS", "余弦",
     "COS(X): X的余弦, X以弧度计。"},
    {2403, 5, "TAN(X)", "TAN", "正切",
     "TAN(X): X的正切, X以弧度计。"},
    {2404, 5, "ASIN(X)", "ASIN", "反正弦",
     "ASIN(X): X的反正弦, 以弧度计。"},
    {2405, 5, "ACOS(X)", "ACOS", "反余弦",
     "ACOS(X): X的反余弦, 以弧度计。"},
    {2406, 5, "ATAN(X)", "ATAN", "反正切",
     "ATAN(X): X的反正切, 以弧度计。"},
    {2407, 5, "EXP(X)", "EXP", "指数",
     "EXP(X): e的X次幂。"},
    {2408, 5, "LN(X)", "LN", "自然对数",
     "LN(X): X的自然对数。"},
    {2409, 5, "LOG(X)", "LOG", "常用对数",
     "LOG(X): X的以10为底的对数。"},
    {2410, 5, "ABS(X)", "ABS", "绝对值",
     "ABS(X): X的绝对值。"},
    {2411, 5, "SQRT(X)", "SQRT", "开平方",
     "SQRT(X): X的平方根。"},
    {2412, 5, "POW(A,B)", "POW", "乘幂",
     "POW(A,B): A的B次幂。\r\n例: POW(CLOSE,2)。"},
    {2500, 6, "DRAWTEXT(X,P,'文字')", "DRAWTEXT", "显示文字",
     "DRAWTEXT(X,P,'文字'): X成立时在价位P处写出文字。"},
    {2501, 6, "DRAWICON(X,P,1)", "DRAWICON", "画图标",
     "DRAWICON(X,P,N): X成立时在价位P处画第N号图标。"},
    {2502, 6, "STICKLINE(X,P1,P2,W,E)", "STICKLINE", "画柱线",
     "STICKLINE(X,P1,P2,W,E): X成立时在P1与P2之间画宽度W的柱线, E为0实心、1空心。"},
    {2503, 6, "PARTLINE(X,C1,COLOR1)", "PARTLINE", "分段着色线",
     "PARTLINE(X,C1,COLOR1,...): 画线X, 条件C1成立的一段用颜色COLOR1。"},
};

}  // namespace

// The span views the static table, so it and the strings its rows point to stay valid for the
// whole run.
std::span<const FormerFunctionRow> FormerFunctionRows() { return kRows; }

std::span<const char* const> FormerFunctionTypes() { return kTypes; }

// The id is padded with zeros to five digits, enough for every uint16_t: 2100 gives "#Fun02100{"
// to open and "#Fun02100}" to close. The other text writes the same id without padding, as
// "2100=". Even the longest int, sign included, makes 16 characters, so the 24-byte buffer holds
// any id.
std::string FunctionExplainMarker(int id, bool closing) {
  char marker[24];
  std::snprintf(marker, sizeof marker, closing ? "#Fun%05d}" : "#Fun%05d{", id);
  // The return builds a std::string from the local buffer before the buffer goes away.
  return marker;
}

std::string FormFunCfgText() {
  std::string out = "[FunType]\r\n";
  // The name is the key and the number the value. ParseFunctionHelp receives only the keys, so the
  // order of these lines, not the number written, decides which type a name stands for there.
  for (size_t i = 0; i < std::size(kTypes); ++i) out += std::string(kTypes[i]) + "=" + std::to_string(i + 1) + "\r\n";
  out += "[FunName]\r\n";
  // The first row becomes "2100=1 MA(X,N) MA 简单移动平均", which splits into the four items the parser
  // asks for, in its order: type, insertion text, name, description. to_string takes the uint8_t
  // type as an int, so it is written as a digit and not as a raw character.
  for (const FormerFunctionRow& r : kRows)
    out += std::to_string(r.id) + "=" + std::to_string(r.type) + " " + r.insertText + " " + r.name + " " + r.description + "\r\n";
  return out;
}

std::string FunctionExplainText() {
  std::string out;
  // The explanations do not end in a line break, so the CR LF added after each one puts the
  // closing marker on a line of its own. Lines inside an explanation already carry theirs, and a
  // block may therefore span several lines.
  for (const FormerFunctionRow& r : kRows)
    out += FunctionExplainMarker(r.id, false) + "\r\n" + r.explanation + "\r\n" + FunctionExplainMarker(r.id, true) + "\r\n";
  return out;
}
