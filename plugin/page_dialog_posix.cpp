#include "page_dialog.h"

// There is no window system to show the dialog on: answer as a dialog that
// could not be created, which the read path treats as a cancelled open.
int RunPageDialog(PageDialogData*, intptr_t) { return pageDialogFailed; }
