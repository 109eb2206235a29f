// The running terminal for the frame's benchmarks: a working folder naming the simulated quote
// server, and the frame opened and logged in on it at 1920 x 1080.
#pragma once

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "core/app_paths.h"
#include "frame/main_frame.h"
#include "frame/page_doc.h"
#include "platform/comm/enter_file.h"
#include "platform/comm/protected_store.h"
#include "platform/ui/answerer.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/win_app.h"
#include "res/resource_table.h"
#include "sim/quote_server.h"
#include "sim/quote_service.h"

// Construction runs in one order: the simulated server starts, its port goes into the settings
// files, and opening a document then creates the frame that reaches that server. The destructor
// undoes this from the frame back to the folder, pumping messages itself because closing is
// asynchronous.
class Terminal {
 public:
  // viDadevi is that file's text; ready says when the frame holds what the program measures, and
  // arrange then lays the frame out before the last messages are pumped.
  Terminal(const char* program, const std::string& viDadevi, bool (*ready)(),
           const std::function<void(CMainFrame*)>& arrange = nullptr) {
    // QApplication keeps references to argc and argv, so they must outlive this constructor; hence
    // the statics.
    static int argc = 1;
    static std::string name;
    name = program;
    static char* argv[] = {name.data(), nullptr};
    if (QCoreApplication::instance() == nullptr) new QApplication(argc, argv);
    LoadResources();
    // mkdtemp overwrites the six X's in place, so the pattern must be a writable string.
    std::string pattern = "/tmp/" + name + "-XXXXXX";
    dir_ = std::string(mkdtemp(pattern.data())) + "/";
    SetProtectedStoreFolder(dir_ + "config");
    server_.AddAccount("guest", "guest");
    // Started before bench.INI is written, since that file records the port.
    server_.Start();
    service_ = std::make_unique<QuoteService>(server_, QuoteServiceOptions{});
    SetAnswerer([](const AnswerRequest&) { return IDOK; });
    Write("bench.INI", "[System]\r\nDataDir=.\\data\\\r\n[行情主站]\r\n可选站数=1\r\n当前站=0\r\nName0=sim\r\n"
                       "Address0=127.0.0.1\r\nPort0=" + std::to_string(server_.Port()) +
                           "\r\nUID=guest\r\nManualPwd=0\r\n");
    Write("viDadevi.cfg", viDadevi);
    Write("DiDerav.ini", "[System]\r\nOnekeyHot=123479\r\n");
    Write("former.cfg", "[总类]\r\n");
    WriteEnterPassword(dir_ + "Enter.dat", kEnterQuoteSlot, "guest");
    BuildAppPaths(dir_.c_str(), "bench.INI");
    template_.OpenDocumentFile(nullptr);
    // Read only after OpenDocumentFile, which brings the frame into being.
    frame_ = g_pMainFrame;
    frame_->MoveWindow(CRect(0, 0, 1920, 1080), TRUE);
    PumpMessagesUntil(ready, 10000);
    if (arrange) arrange(frame_);
    PumpMessages();
  }
  ~Terminal() {
    frame_->m_bCloseNoAsk = true;
    frame_->PostMessage(WM_CLOSE);
    // WM_CLOSE was only posted; the frame goes while messages are pumped, and the server must stay
    // up until then.
    PumpMessagesUntil([] { return g_pMainFrame == nullptr; }, 10000);
    // The service was built on a reference to server_, so it goes first.
    service_.reset();
    server_.Stop();
    std::error_code ec;
    // The error_code overload reports failure without throwing, which would end the program in a
    // destructor.
    std::filesystem::remove_all(dir_, ec);
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;
  CMainFrame* Frame() const { return frame_; }

 private:
  // Binary mode keeps each \r\n as written, and the temporary stream closes the file before the
  // next statement.
  void Write(const std::string& file, const std::string& bytes) { std::ofstream(dir_ + file, std::ios::binary) << bytes; }

  std::string dir_;
  QuoteServer server_;
  std::unique_ptr<QuoteService> service_;
  CSingleDocTemplate template_{IDR_MAINFRAME, RUNTIME_CLASS(CPageDoc), RUNTIME_CLASS(CMainFrame),
                               RUNTIME_CLASS(CBlankView)};
  // Taken from g_pMainFrame and never deleted here.
  CMainFrame* frame_ = nullptr;
};
