/*
 * Supplies the runtime class that lets the framework create CPageDoc dynamically.
 */
#include "frame/page_doc.h"

IMPLEMENT_DYNCREATE(CPageDoc, CDocument)
