// CInfoRichEdit: the information window's plain-text pane, where company information and
// information items are read.
#pragma once

#include "platform/ui/rich_edit.h"

// The pane keeps the edit's own behaviour; the window attaches it to its template's text control.
class CInfoRichEdit : public CRichEditCtrl {};
