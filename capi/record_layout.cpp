// The records the interface passes hold only fixed-width fields in an
// order that needs no padding, so that every caller lays them out alike:
// ctypes, a WebAssembly page reading them by offset, any C compiler.
#include <stddef.h>

#include "capi/sti_capi.h"

static_assert(sizeof(StiCapiFileInfo) == 40 && offsetof(StiCapiFileInfo, pageCount) == 16,
              "StiCapiFileInfo is 40 bytes without padding");
static_assert(sizeof(StiCapiPageInfo) == 24 && offsetof(StiCapiPageInfo, x) == 8,
              "StiCapiPageInfo is 24 bytes without padding");
static_assert(sizeof(StiCapiMapCounts) == 24, "StiCapiMapCounts is 24 bytes");
static_assert(sizeof(StiCapiDocumentInfo) == 40 && offsetof(StiCapiDocumentInfo, pictureSize) == 32,
              "StiCapiDocumentInfo is 40 bytes without padding");
static_assert(sizeof(StiCapiLayerInfo) == 28, "StiCapiLayerInfo is 28 bytes");
static_assert(sizeof(StiCapiGuide) == 8, "StiCapiGuide is 8 bytes");
static_assert(sizeof(StiCapiPngInfo) == 16, "StiCapiPngInfo is 16 bytes");
static_assert(sizeof(StiCapiFolderInfo) == 24, "StiCapiFolderInfo is 24 bytes");
static_assert(sizeof(StiCapiFolderPage) == 28, "StiCapiFolderPage is 28 bytes");
static_assert(sizeof(StiCapiImportStep) == 24 && offsetof(StiCapiImportStep, fileSize) == 16,
              "StiCapiImportStep is 24 bytes without padding");
