// The system's own file dialogs behind CFileDialog.
#pragma once

#include "framework/file_dialog.h"

// The modern (item-based) dialog. Sets available to false, showing
// nothing, when the system has no such dialog.
FileDialogChoice ShowModernFileDialog(const FileDialogRequest& request, bool& available);

// The classic common dialog.
FileDialogChoice ShowClassicFileDialog(const FileDialogRequest& request);

// The same for ChooseFiles: several names, or a folder.
FileDialogChoices ShowModernFileDialogMany(const FileDialogRequest& request, bool& available);
FileDialogChoices ShowClassicFileDialogMany(const FileDialogRequest& request);
// The shell's folder browser, for systems without the modern dialog.
FileDialogChoices ShowFolderBrowser(const FileDialogRequest& request);
