// One QApplication for every test of a test program that links this, made before the first test runs.
#include "platform/ui/message_pump.h"

#include <gtest/gtest.h>

namespace {

class WidgetApplicationEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { EnsureWidgetApplication(); }
};

const ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new WidgetApplicationEnvironment);

}  // namespace
