// Our declaration of the image editor's format-module interface: the
// parameter record, the handle procedures, the selectors and the result
// codes. The record is laid out byte for byte as the editor lays it out on
// Windows x64 (packed to 4 bytes; the handle suite naturally aligned), and
// the same layout holds on every build, so native tests exercise the record
// the editor hands the DLL. The glue names host fields only through this
// header. Static assertions at the end pin every offset the module uses.
#ifndef PLUGIN_HOST_API_H
#define PLUGIN_HOST_API_H

#include <stddef.h>
#include <stdint.h>

// ---- base types ----

typedef unsigned char Boolean;  // as a return value only the low byte counts
typedef int16_t OSErr;
typedef uint32_t OSType;  // four-character code
typedef int32_t Fixed;    // 16.16 fixed point
typedef unsigned char Str255[256];  // length byte, then up to 255 characters
typedef uint8_t LookUpTable[256];

// A host memory block; only the host's procedures look inside.
typedef struct HostHandleBlock* Handle;

struct Point {
    int16_t v;  // rows
    int16_t h;  // columns
};

struct Rect {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};

struct VPoint {
    int32_t v;
    int32_t h;
};

struct VRect {
    int32_t top;
    int32_t left;
    int32_t bottom;
    int32_t right;
};

struct PlaneMap {
    int16_t planes[16];
};

struct PlugInMonitor {
    Fixed values[10];
};

// Procedures of the record the module never calls; only their size matters.
typedef void (*UnusedProc)(void);

// ---- selectors and result codes ----

enum : int16_t {
    selectorAbout = 0,
    selectorReadPrepare = 1,
    selectorReadStart = 2,
    selectorReadContinue = 3,
    selectorReadFinish = 4,
    selectorOptionsPrepare = 5,
    selectorOptionsStart = 6,
    selectorOptionsContinue = 7,
    selectorOptionsFinish = 8,
    selectorEstimatePrepare = 9,
    selectorEstimateStart = 10,
    selectorEstimateContinue = 11,
    selectorEstimateFinish = 12,
    selectorWritePrepare = 13,
    selectorWriteStart = 14,
    selectorWriteContinue = 15,
    selectorWriteFinish = 16,
    selectorFilterFile = 17,
};

enum : int16_t {
    noErr = 0,
    formatBadParameters = -30500,
    formatCannotRead = -30501,
    errPlugInHostInsufficient = -30900,
    // The only result for which the editor shows the text in errorString.
    errReportString = -30904,
    memFullErr = -108,
    userCanceledErr = -128,
    dskFulErr = -34,
};

enum : int16_t {
    plugInModeGrayScale = 1,
    plugInModeIndexedColor = 2,
    plugInModeRGBColor = 3,
};

// Bits of hostModes: the image modes the host supports.
enum : int16_t {
    supportsGrayScale = 1 << plugInModeGrayScale,
    supportsIndexedColor = 1 << plugInModeIndexedColor,
    supportsRGBColor = 1 << plugInModeRGBColor,
};

// ---- the handle suite (natural alignment) ----

// The three procedures the module calls are among the first six; a suite
// that counts fewer does not hold them all.
enum : int16_t { handleProcsUsedCount = 6 };

struct HandleProcs {
    int16_t handleProcsVersion;  // the editor sets 1
    int16_t numHandleProcs;      // the editor sets 8
    Handle (*newProc)(int32_t size);
    void (*disposeProc)(Handle h);
    int32_t (*getSizeProc)(Handle h);
    OSErr (*setSizeProc)(Handle h, int32_t size);
    char* (*lockProc)(Handle h, Boolean moveHigh);  // null on failure
    void (*unlockProc)(Handle h);
    void (*recoverSpaceProc)(int32_t size);
    void (*disposeRegularHandleProc)(Handle h);
};

// ---- the parameter record (packed to 4) ----

// Several pointer members (progressProc, data, handleProcs) sit at offsets
// that are not multiples of 8: read and write them by value only, never
// through a reference or pointer to the member.

#pragma pack(push, 4)

struct FormatRecord {
    int32_t serialNumber;
    Boolean (*abortProc)(void);
    void (*progressProc)(int32_t done, int32_t total);
    int32_t maxData;
    int32_t minDataBytes;
    int32_t maxDataBytes;
    int32_t minRsrcBytes;
    int32_t maxRsrcBytes;
    intptr_t dataFork;  // Windows: the open file's HANDLE; POSIX: a file descriptor
    intptr_t rsrcFork;
    void* fileSpec;
    int16_t imageMode;
    Point imageSize;
    int16_t depth;
    int16_t planes;
    Fixed imageHRes;
    Fixed imageVRes;
    LookUpTable redLUT;
    LookUpTable greenLUT;
    LookUpTable blueLUT;
    void* data;  // the row buffer during an exchange, else null
    Rect theRect;
    int16_t loPlane;
    int16_t hiPlane;
    int16_t colBytes;
    int32_t rowBytes;
    int32_t planeBytes;
    PlaneMap planeMap;
    Boolean canTranspose;
    Boolean needTranspose;
    OSType hostSig;
    UnusedProc hostProc;
    int16_t hostModes;
    Handle revertInfo;
    Handle (*hostNewHdl)(int32_t size);
    void (*hostDisposeHdl)(Handle h);
    Handle imageRsrcData;
    int32_t imageRsrcSize;
    PlugInMonitor monitor;
    void* platformData;
    void* bufferProcs;
    void* resourceProcs;
    UnusedProc processEvent;
    UnusedProc displayPixels;
    HandleProcs* handleProcs;
    OSType fileType;
    UnusedProc colorServices;
    OSErr (*advanceState)(void);
    void* propertyProcs;
    void* imageServicesProcs;
    int16_t tileWidth;
    int16_t tileHeight;
    Point tileOrigin;
    void* descriptorParameters;
    Str255* errorString;
    int32_t maxValue;
    void* sSPBasic;
    void* plugInRef;
    int32_t transparentIndex;
    Handle iCCprofileData;
    int32_t iCCprofileSize;
    int32_t canUseICCProfiles;
    int32_t lutCount;
    int32_t preferredColorModes;
    int32_t convertMode;
    VPoint preferredSize;
    int32_t imageIndex;
    int32_t transparencyPlane;
    int32_t transparencyMatting;
    void* channelPortProcs;
    void* documentInfo;
    Boolean openForPreview;
    int32_t browserRotation;
    int32_t HostSupports32BitCoordinates;
    int32_t PluginUsing32BitCoordinates;  // never set: sizes stay 16-bit
    VPoint imageSize32;
    VRect theRect32;
    // Later members vary with the host's version; the module reads none.
};

#pragma pack(pop)

// For selector About the editor passes this smaller record in place of the
// parameter record; the module neither reads nor writes it.
struct AboutRecord {
    unsigned char bytes[272];
};

// ---- the layout, pinned ----

static_assert(sizeof(void*) == 8, "the editor's record is laid out for 64-bit builds");
static_assert(sizeof(Point) == 4 && sizeof(Rect) == 8 && sizeof(VPoint) == 8 && sizeof(VRect) == 16,
              "coordinate types");
static_assert(sizeof(PlaneMap) == 32 && sizeof(PlugInMonitor) == 40 && sizeof(Str255) == 256, "fixed blocks");

static_assert(offsetof(HandleProcs, handleProcsVersion) == 0, "handle suite");
static_assert(offsetof(HandleProcs, numHandleProcs) == 2, "handle suite");
static_assert(offsetof(HandleProcs, newProc) == 8, "handle suite");
static_assert(offsetof(HandleProcs, getSizeProc) == 24, "handle suite");
static_assert(offsetof(HandleProcs, lockProc) == 40, "handle suite");
static_assert(offsetof(HandleProcs, unlockProc) == 48, "handle suite");
static_assert(offsetof(HandleProcs, disposeRegularHandleProc) == 64, "handle suite");
static_assert(sizeof(HandleProcs) == 72, "handle suite");

static_assert(offsetof(FormatRecord, abortProc) == 4, "record packed to 4");
static_assert(offsetof(FormatRecord, progressProc) == 12, "record");
static_assert(offsetof(FormatRecord, maxData) == 20, "record");
static_assert(offsetof(FormatRecord, minDataBytes) == 24, "record");
static_assert(offsetof(FormatRecord, maxDataBytes) == 28, "record");
static_assert(offsetof(FormatRecord, dataFork) == 40, "record");
static_assert(offsetof(FormatRecord, imageMode) == 64, "record");
static_assert(offsetof(FormatRecord, imageSize) == 66, "record");
static_assert(offsetof(FormatRecord, imageSize) + offsetof(Point, h) == 68, "record");
static_assert(offsetof(FormatRecord, depth) == 70, "record");
static_assert(offsetof(FormatRecord, planes) == 72, "record");
static_assert(offsetof(FormatRecord, imageHRes) == 76, "record");
static_assert(offsetof(FormatRecord, imageVRes) == 80, "record");
static_assert(offsetof(FormatRecord, redLUT) == 84, "record");
static_assert(offsetof(FormatRecord, greenLUT) == 340, "record");
static_assert(offsetof(FormatRecord, blueLUT) == 596, "record");
static_assert(offsetof(FormatRecord, data) == 852, "record");
static_assert(offsetof(FormatRecord, theRect) == 860, "record");
static_assert(offsetof(FormatRecord, theRect) + offsetof(Rect, right) == 866, "record");
static_assert(offsetof(FormatRecord, loPlane) == 868, "record");
static_assert(offsetof(FormatRecord, hiPlane) == 870, "record");
static_assert(offsetof(FormatRecord, colBytes) == 872, "record");
static_assert(offsetof(FormatRecord, rowBytes) == 876, "record");
static_assert(offsetof(FormatRecord, planeBytes) == 880, "record");
static_assert(offsetof(FormatRecord, hostSig) == 920, "record");
static_assert(offsetof(FormatRecord, hostModes) == 932, "record");
static_assert(offsetof(FormatRecord, revertInfo) == 936, "record");
static_assert(offsetof(FormatRecord, hostNewHdl) == 944, "record");
static_assert(offsetof(FormatRecord, hostDisposeHdl) == 952, "record");
static_assert(offsetof(FormatRecord, platformData) == 1012, "record");
static_assert(offsetof(FormatRecord, handleProcs) == 1052, "record");
static_assert(offsetof(FormatRecord, advanceState) == 1072, "record");
static_assert(offsetof(FormatRecord, errorString) == 1112, "record");
static_assert(offsetof(FormatRecord, transparentIndex) == 1140, "record");
static_assert(offsetof(FormatRecord, transparencyPlane) == 1184, "record");
static_assert(offsetof(FormatRecord, transparencyMatting) == 1188, "record");
static_assert(offsetof(FormatRecord, openForPreview) == 1208, "record");
static_assert(offsetof(FormatRecord, browserRotation) == 1212, "record");
static_assert(offsetof(FormatRecord, PluginUsing32BitCoordinates) == 1220, "record");
static_assert(offsetof(FormatRecord, imageSize32) == 1224, "record");
static_assert(offsetof(FormatRecord, theRect32) == 1232, "record");
static_assert(sizeof(FormatRecord) == 1248, "record ends after theRect32");
static_assert(sizeof(AboutRecord) == 272, "about record");

// ---- the entry ----

#ifdef _WIN32
#define PLUGIN_EXPORT
#else
#define PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

extern "C" PLUGIN_EXPORT void PluginMain(int16_t selector, FormatRecord* record, intptr_t* data, int16_t* result);

#endif
