// The widget behind CTextBrowser, for the control factory.
#pragma once

class QWidget;

QWidget* MakeTextBrowserWidget(QWidget* parent);
