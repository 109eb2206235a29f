// layout-build <output folder>: writes the K-line charts' default layout file (DudPanhou.dat), a
// default layout with no remembered ones.
#include <cstdio>
#include <string>

#include "chart/layout_files.h"
#include "platform/afx/atomic_file.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: layout-build <output folder>\n");
    return 2;
  }
  const ST_ChartLayout layout = DefaultKLineLayout();
  const std::string path = std::string(argv[1]) + "/" + g_chartLayouts[LAYOUT_KLINE].fileName;
  if (!WriteFileAtomic(path, &layout, sizeof layout)) {
    std::fprintf(stderr, "layout-build: cannot write %s\n", path.c_str());
    return 1;
  }
  return 0;
}
