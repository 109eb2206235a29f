// The widget behind CTreeCtrl, for the control factory.
#pragma once

#include "platform/afx/types.h"

class QWidget;

QWidget* MakeTreeWidget(QWidget* parent, DWORD style);
