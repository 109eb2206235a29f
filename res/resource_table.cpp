/*
 * Points the window layer at the program's resource tables in one call, and hands over the tool
 * bars in a second.
 */
#include "res/resource_table.h"

#include "res/resource_table_p.h"

#include "platform/ui/tool_bar.h"

void LoadResources() {
  // Static, so the address passed on below stays valid after this function returns.
  static const ResourceTable table = {kDialogTemplates, kDialogTemplateCount, kMenuTemplates,
                                     kMenuTemplateCount, kAcceleratorTables, kAcceleratorTableCount,
                                     kBitmapTemplates, kBitmapTemplateCount, kIconTemplates,
                                     kIconTemplateCount, kCursorTemplates, kCursorTemplateCount};
  SetResourceTable(&table);
  SetToolBarTemplates(kToolBarTemplates, kToolBarTemplateCount);
}
