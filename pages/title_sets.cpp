#include "pages/title_sets.h"

CStringArray g_titleSetNames;
CStringArray g_titleSetFields;

const char kTitleSetSection[] = "抬头";
