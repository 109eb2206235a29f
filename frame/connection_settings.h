// The connection settings of the application profile read at window creation: the proxy
// ([ProxySet]) and the fallback server of each quote server ([SvrRelate]).
#pragma once

#include "platform/afx/cstring.h"

// [ProxySet] SvrDynIP: the address the connect command asks for the current server.
extern CString g_strSvrDynIP;
// [行情主站] 可选站数: the number of configured quote servers, at most as many as the section has keys.
extern int g_nQuoteServers;

// Used, Address, port, ID and PWD into the trading layer's proxy settings; SvrDynIP.
void ReadProxySettings();
// PWD as stored: the password sealed for this user, as marked text; empty for an empty password or
// when it cannot be sealed (a password is never written in the clear).
CString SealProxyPassword(const CString& plain);
// The password of a stored PWD: a marked value is opened (empty when it does not open here); an
// unmarked one is an old plain value, taken as it stands.
CString OpenProxyPassword(const CString& stored);
// One entry per server, 0xFFFF (none); each pair "a b" of [SvrRelate] with both below the server
// count links a to b and b to a. RelateCnt counts at most as many pairs as there are servers.
void ReadServerRelations();
// The message for a profile that exists but lists no usable quote server (a damaged file), else
// empty. A profile refused for its size has been told already and gives none.
CString DamagedServerListText(const char* profile);
