// What every chart test runs in, set before the first test: the exchanges' time zone, which the
// bar code reads through the C library and keeps per day, and one QApplication for the dialogs.
#include "platform/ui/message_pump.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

class ChartTestEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    setenv("TZ", "Asia/Shanghai", 1);
    tzset();
    EnsureWidgetApplication();
  }
};

const ::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new ChartTestEnvironment);

}  // namespace
