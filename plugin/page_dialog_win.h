// The page dialog's Win32 procedures, for the read path and Windows tests.
#ifndef PLUGIN_PAGE_DIALOG_WIN_H
#define PLUGIN_PAGE_DIALOG_WIN_H

#ifdef _WIN32
#include <windows.h>

#include "page_dialog.h"

// The dialog procedure; the parameter of WM_INITDIALOG is a PageDialogData.
// Ends the dialog with pageDialogOk or pageDialogCancel.
INT_PTR CALLBACK PageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Shows sub-image `index` in the preview control, sized to its client area.
void UpdatePreview(HWND dialog, const StiImage* image, int index);

// Sub-image `index` as a 24-bit bitmap scaled to fit maxWidth x maxHeight,
// owned by the caller; null when the page is empty or anything fails.
HBITMAP MakePreview(const StiImage* image, unsigned index, int maxWidth, int maxHeight);
#endif

#endif
