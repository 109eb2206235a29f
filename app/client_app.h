// CClientApp: the application object. It forms the paths, keeps to one terminal per working folder,
// registers the document template and opens the main frame maximised.
#pragma once

#include <memory>
#include <string>

#include "app/single_instance.h"
#include "platform/ui/win_app.h"

// The window title's first part (string 0xE000).
extern const char kAppTitle[];
// [System] VqMultiRun holding this number lets a second terminal run in the same folder.
constexpr int MULTI_RUN_GUARD = 7306;

class CClientApp : public CWinApp {
 public:
  CClientApp();
  BOOL InitInstance() override;

  // The application profile's name: the executable's name + ".INI".
  std::string m_strProfileName;

 private:
  std::unique_ptr<CSingleInstance> m_instance;

  // The standard new and open file commands, which the frame hands on to the application.
  DECLARE_MESSAGE_MAP()
};
