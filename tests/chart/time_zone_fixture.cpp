// The exchanges' time zone for every chart test, set before the first one: the bar code reads it
// through the C library and keeps it per day.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

class ShanghaiTimeEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    setenv("TZ", "Asia/Shanghai", 1);
    tzset();
  }
};

const ::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new ShanghaiTimeEnvironment);

}  // namespace
