// The paths of the settings and data files, formed once at start-up from the application directory.
#pragma once

#include <cstdint>

#include "platform/afx/cstring.h"

// Set by BuildAppPaths; g_strAppDir (common_utils.h) ends with the separator.
extern CString g_strProfile;       // the application profile: executable name + ".INI"
extern CString g_strCfgFile;       // viDadevi.cfg
extern CString g_strMenuCfg;       // Menu.Cfg
extern CString g_strTblColCfg;     // TblCol.cfg
extern CString g_strXdDeclare;     // XdDeclare.txt, a declaration text
extern CString g_strDeclare;       // Declare.txt, a declaration text
extern CString g_strBlkAttrCfg;    // BlkAttr.cfg, the block settings
extern CString g_strBlkIdSysCfg;   // BlkIdSys.cfg, the block ids and their tree
extern CString g_strEnterDat;      // Enter.dat
extern CString g_strUpgradeExe;    // SHUO.exe
extern CString g_strTradeIni;      // DiDerav.ini
extern CString g_strTradeDir;      // DiDerav/
extern CString g_strTradeDir2;     // DiDerav2/
extern CString g_strAdHeadPage;    // ad/head00.htm, the advertising frame page before a text
extern CString g_strAdTailPage;    // ad/tail00.htm, the one after it
extern CString g_strDataDir;       // profile [System] DataDir
extern CString g_strDataDirCopy;   // the data directory as read at start-up
extern CString g_strQhDataDir;     // profile [System] QhDataDir, default the data directory
extern CString g_strAppTitle;      // the main window's title

// Bit 0: the data directory exists; bit 1: the futures data directory exists.
extern uint8_t g_bLocalHis;
constexpr uint8_t LOCAL_HIS_ZQ = 0x01;
constexpr uint8_t LOCAL_HIS_QH = 0x02;

// A value that begins with ".\" (or "./") is taken relative to the application directory.
CString ResolveAppRelative(const char* value);

// Sets the application directory (SetAppDir) and every path above from it and the profile name;
// then reads the data directories from the profile and sets g_bLocalHis.
void BuildAppPaths(const char* appDir, const char* profileName);
