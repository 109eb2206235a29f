// Message maps: CCmdTarget, CCmdUI and the macros that route messages and commands to members.
#pragma once

#include "platform/afx/object.h"
#include "platform/ui/message.h"

#include <string>

class CCmdTarget;
class CCmdUI;

// Notification codes of command routing: a plain command and the update of its user interface.
constexpr UINT CN_COMMAND = 0;
constexpr UINT CN_UPDATE_COMMAND_UI = 0xFFFFFFFFu;
// Asks whether a command has a handler without running it: TRUE when a CN_COMMAND entry matches.
constexpr UINT CN_QUERY_HANDLER = 0xFFFFFFFEu;

// What a map entry's handler receives.
struct AFX_MSGCALL {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  UINT nID;        // the command id for command entries
  CCmdUI* pCmdUI;  // for update entries
};

using AFX_PMSG = LRESULT (*)(CCmdTarget* target, const AFX_MSGCALL& call);

// nMessage WM_COMMAND entries match commands by nCode and nID..nLastID; a non-null pRegMessage
// matches the registered number it points to (read at dispatch, so its initialisation order is free).
struct AFX_MSGMAP_ENTRY {
  UINT nMessage;
  UINT nCode;
  UINT nID;
  UINT nLastID;
  const UINT* pRegMessage;
  AFX_PMSG pfn;  // null ends the table
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

// The state a command's update handler sets; the menu and tool-bar layers override it to apply it.
class CCmdUI {
 public:
  virtual ~CCmdUI() = default;
  virtual void Enable(BOOL bOn = TRUE);
  virtual void SetCheck(int nCheck = 1);
  virtual void SetText(LPCSTR lpszText);

  // Asks the target's map for an update handler of m_nID; true when one ran.
  bool DoUpdate(CCmdTarget* target);

  UINT m_nID = 0;
  BOOL m_bEnabled = TRUE;
  int m_nCheck = 0;
  std::string m_strText;
  bool m_bEnableChanged = false;
};

class CCmdTarget : public CObject {
  DECLARE_DYNAMIC(CCmdTarget)

 public:
  ~CCmdTarget() override = default;

  // Runs the command or update handler of nID from this class's map chain; TRUE when one matched.
  virtual BOOL OnCmdMsg(UINT nID, UINT nCode, CCmdUI* pCmdUI);

  virtual const AFX_MSGMAP* GetMessageMap() const;

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();

  // Runs the first entry of the chain matching a window message (not WM_COMMAND); false when none.
  bool DispatchMapMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
};

// Leaves the class in protected access.
#define DECLARE_MESSAGE_MAP()                   \
 protected:                                     \
  static const AFX_MSGMAP* GetThisMessageMap(); \
  const AFX_MSGMAP* GetMessageMap() const override;

// Handlers are named without qualification, as members of the class the map belongs to.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                         \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }   \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                                    \
    using ThisClass = theClass;                                                        \
    using TheBaseClass = baseClass;                                                    \
    static const AFX_MSGMAP_ENTRY entries[] = {

#define END_MESSAGE_MAP()                                                  \
  { 0, 0, 0, 0, nullptr, nullptr }                                         \
  }                                                                        \
  ;                                                                        \
  static const AFX_MSGMAP map = {&TheBaseClass::GetThisMessageMap, entries}; \
  return &map;                                                             \
  }

// LRESULT memberFxn(WPARAM, LPARAM)
#define ON_MESSAGE(message, memberFxn)                                            \
  {message, 0, 0, 0, nullptr, [](CCmdTarget* t, const AFX_MSGCALL& c) -> LRESULT { \
     return static_cast<ThisClass*>(t)->memberFxn(c.wParam, c.lParam);            \
   }},

// nMessageVariable: a UINT holding the number RegisterWindowMessage gave.
#define ON_REGISTERED_MESSAGE(nMessageVariable, memberFxn)                                     \
  {0, 0, 0, 0, &(nMessageVariable), [](CCmdTarget* t, const AFX_MSGCALL& c) -> LRESULT {       \
     return static_cast<ThisClass*>(t)->memberFxn(c.wParam, c.lParam);                         \
   }},

// void OnTimer(UINT_PTR nIDEvent)
#define ON_WM_TIMER()                                                             \
  {WM_TIMER, 0, 0, 0, nullptr, [](CCmdTarget* t, const AFX_MSGCALL& c) -> LRESULT { \
     static_cast<ThisClass*>(t)->OnTimer(static_cast<UINT_PTR>(c.wParam));          \
     return 0;                                                                      \
   }},

// void memberFxn()
#define ON_COMMAND(id, memberFxn)                                                                \
  {WM_COMMAND, CN_COMMAND, static_cast<UINT>(id), static_cast<UINT>(id), nullptr,                \
   [](CCmdTarget* t, const AFX_MSGCALL&) -> LRESULT {                                            \
     static_cast<ThisClass*>(t)->memberFxn();                                                    \
     return 0;                                                                                   \
   }},

// void memberFxn(UINT nID)
#define ON_COMMAND_RANGE(id, idLast, memberFxn)                                                  \
  {WM_COMMAND, CN_COMMAND, static_cast<UINT>(id), static_cast<UINT>(idLast), nullptr,            \
   [](CCmdTarget* t, const AFX_MSGCALL& c) -> LRESULT {                                          \
     static_cast<ThisClass*>(t)->memberFxn(c.nID);                                               \
     return 0;                                                                                   \
   }},

// void memberFxn(CCmdUI* pCmdUI), for every id of the range; pCmdUI->m_nID tells which.
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, memberFxn)                                        \
  {WM_COMMAND, CN_UPDATE_COMMAND_UI, static_cast<UINT>(id), static_cast<UINT>(idLast), nullptr,  \
   [](CCmdTarget* t, const AFX_MSGCALL& c) -> LRESULT {                                          \
     static_cast<ThisClass*>(t)->memberFxn(c.pCmdUI);                                            \
     return 0;                                                                                   \
   }},

// void memberFxn(CCmdUI* pCmdUI)
#define ON_UPDATE_COMMAND_UI(id, memberFxn)                                                      \
  {WM_COMMAND, CN_UPDATE_COMMAND_UI, static_cast<UINT>(id), static_cast<UINT>(id), nullptr,      \
   [](CCmdTarget* t, const AFX_MSGCALL& c) -> LRESULT {                                          \
     static_cast<ThisClass*>(t)->memberFxn(c.pCmdUI);                                            \
     return 0;                                                                                   \
   }},
