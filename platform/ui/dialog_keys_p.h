// The key path of a dialog's controls through CDialog::PreTranslateMessage.
#pragma once

class CDialog;

// Routes the key events of every control the dialog holds now through its PreTranslateMessage.
void InstallDialogKeyFilter(CDialog* dialog);
