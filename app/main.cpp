#include <cstdio>

int main() {
  std::puts("shuohe: the terminal window is not built yet.");
  return 0;
}
