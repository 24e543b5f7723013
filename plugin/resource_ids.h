// Resource and control ids shared by the resource script and the dialog
// code. Plain #defines, since the resource compiler reads this file too.
#ifndef PLUGIN_RESOURCE_IDS_H
#define PLUGIN_RESOURCE_IDS_H

#define IDD_SELECT_PAGE 1001
#define IDC_PAGE_LIST 1002
#define IDC_PREVIEW 1003
#define IDC_PAGES_LABEL 1004

#define IDR_PIPL 16000
#define IDR_VERSION 1

#endif
