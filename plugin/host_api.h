// Our model of the image editor's format-module interface: the parameter
// record, the selectors, the result codes and the handle procedures. The
// glue names host fields only through this header.
#ifndef PLUGIN_HOST_API_H
#define PLUGIN_HOST_API_H

#include <stdint.h>

// A host memory block; only the host's procedures look inside.
typedef struct HostHandleBlock* Handle;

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
    memFullErr = -108,
    userCanceledErr = -128,
    dskFulErr = -34,
};

enum : int16_t {
    plugInModeGrayScale = 1,
    plugInModeIndexedColor = 2,
    plugInModeRGBColor = 3,
};

struct HandleProcs {
    int32_t (*getSizeProc)(Handle h);
    char* (*lockProc)(Handle h, bool moveHigh);  // null on failure
    void (*unlockProc)(Handle h);
};

struct HostPoint {
    int16_t v;  // rows
    int16_t h;  // columns
};

struct HostRect {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};

struct FormatRecord {
    uint32_t hostSig;
    intptr_t dataFork;  // Windows: the open file's HANDLE; POSIX: a file descriptor
    int16_t imageMode;
    int16_t depth;
    int16_t planes;
    HostPoint imageSize;
    int32_t imageHRes;  // 16.16 fixed point
    int32_t imageVRes;
    uint8_t redLUT[256];
    uint8_t greenLUT[256];
    uint8_t blueLUT[256];
    int32_t transparentIndex;
    int32_t transparencyPlane;
    int32_t transparencyMatting;
    int32_t maxData;
    int32_t minDataBytes;
    int32_t maxDataBytes;
    void* data;  // the row buffer during an exchange, else null
    HostRect theRect;
    int16_t loPlane;
    int16_t hiPlane;
    int16_t colBytes;
    int32_t rowBytes;
    int32_t planeBytes;
    Handle revertInfo;
    unsigned char* errorString;  // length byte, then up to 255 characters
    int16_t (*advanceState)(void);
    void (*progressProc)(int32_t done, int32_t total);
    Handle (*hostNewHdl)(int32_t size);
    void (*hostDisposeHdl)(Handle h);
    HandleProcs* handleProcs;
};

#ifdef _WIN32
#define PLUGIN_EXPORT
#else
#define PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

extern "C" PLUGIN_EXPORT void PluginMain(int16_t selector, FormatRecord* record, intptr_t* data, int16_t* result);

#endif
