#include <cstdio>

int main() {
  std::puts("shuohe-sim: no peer is built yet.");
  return 0;
}
