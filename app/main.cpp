#include <cstdlib>
#include <ctime>

#include "app/client_app.h"

CClientApp theApp;

int main(int argc, char** argv) {
  // The program's clock is the exchanges' local time, whatever zone the machine keeps: bar times,
  // sessions and the live minute are all read in it.
  setenv("TZ", "Asia/Shanghai", 1);
  tzset();
  return AfxWinMain(argc, argv);
}
