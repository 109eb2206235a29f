/*
 * Turns the application directory and the profile name into the path globals, reads the two data
 * directories from the profile and records in g_bLocalHis which of them exist. The steps of
 * BuildAppPaths depend on each other: the application directory comes first, then the profile's
 * path, then the values read from that profile. The path globals are empty until it has run.
 */
#include "core/app_paths.h"

#include <sys/stat.h>

#include "platform/afx/path.h"
#include "platform/afx/profile.h"
#include "core/common_utils.h"

CString g_strProfile;
CString g_strCfgFile;
CString g_strMenuCfg;
CString g_strTblColCfg;
CString g_strXdDeclare;
CString g_strDeclare;
CString g_strBlkAttrCfg;
CString g_strBlkIdSysCfg;
CString g_strEnterDat;
CString g_strUpgradeExe;
CString g_strTradeIni;
CString g_strTradeDir;
CString g_strTradeDir2;
CString g_strAdHeadPage;
CString g_strAdTailPage;
CString g_strDataDir;
CString g_strDataDirCopy;
CString g_strQhDataDir;
CString g_strAppTitle;
uint8_t g_bLocalHis = 0;

namespace {

bool IsDirectory(const CString& path) {
  if (path.IsEmpty()) return false;
  struct stat st {};
  return ::stat(ResolvePath(static_cast<const char*>(path)).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

CString ResolveAppRelative(const char* value) {
  CString v = value ? value : "";
  // The two leading characters go, since g_strAppDir already ends with the separator. A value such
  // as "..\x" fails the test on its second character and is returned as it is.
  if (v.GetLength() >= 2 && v[0] == '.' && (v[1] == '\\' || v[1] == '/')) return g_strAppDir + v.Mid(2);
  return v;
}

void BuildAppPaths(const char* appDir, const char* profileName) {
  SetAppDir(appDir);
  const CString& d = g_strAppDir;
  g_strProfile = d + profileName;
  g_strCfgFile = d + "viDadevi.cfg";
  g_strMenuCfg = d + "Menu.Cfg";
  g_strXdDeclare = d + "XdDeclare.txt";
  g_strDeclare = d + "Declare.txt";
  g_strTblColCfg = d + "TblCol.cfg";
  g_strBlkAttrCfg = d + "BlkAttr.cfg";
  g_strBlkIdSysCfg = d + "BlkIdSys.cfg";
  g_strEnterDat = d + "Enter.dat";
  g_strUpgradeExe = d + "SHUO.exe";
  g_strTradeIni = d + "DiDerav.ini";

  char buf[260] = {};
  GetPrivateProfileString("System", "DataDir", "", buf, sizeof buf, g_strProfile);
  g_strDataDir = ResolveAppRelative(buf);
  // DataDir must be resolved by now, as it is the default here.
  GetPrivateProfileString("System", "QhDataDir", g_strDataDir, buf, sizeof buf, g_strProfile);
  g_strQhDataDir = ResolveAppRelative(buf);
  g_strDataDirCopy = g_strDataDir;
  g_strTradeDir = d + "DiDerav/";
  g_strTradeDir2 = d + "DiDerav2/";
  g_strAdHeadPage = d + "ad/head00.htm";
  g_strAdTailPage = d + "ad/tail00.htm";
  // Starts from zero, so a repeated call drops the bit of a directory that has gone.
  g_bLocalHis = 0;
  if (IsDirectory(g_strDataDir)) g_bLocalHis |= LOCAL_HIS_ZQ;
  if (IsDirectory(g_strQhDataDir)) g_bLocalHis |= LOCAL_HIS_QH;
}
