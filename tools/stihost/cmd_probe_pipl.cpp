// The probe and pipl commands.
#include <stdio.h>

#include "commands.h"
#include "pe_resources.h"

#ifdef _WIN32
#include <windows.h>
#endif

// Asks the module only whether it recognises the file: the input is opened, the filter selector is
// called once, and no document is read. A refusal is a normal answer, printed to standard output
// with exitRefused.
int CommandProbe(Host& host, int argc, char** argv) {
    if (argc != 1) {
        fprintf(stderr, "usage: stihost probe FILE\n");
        return exitUsage;
    }
    std::string error;
    if (!host.OpenInput(argv[0], &error)) {
        fprintf(stderr, "stihost: %s\n", error.c_str());
        return exitHostFailure;
    }
    int16_t result = host.Call(selectorFilterFile);
    host.CloseFile();
    // The result and its selector are also recorded on the host, not just turned into an exit
    // code.
    host.reportedResult = result;
    host.reportedSelector = selectorFilterFile;
    printf("%s: %s\n", argv[0], result == noErr ? "an STI file the module can open" : "not a file the module can open");
    return result == noErr ? exitOk : exitRefused;
}

#ifdef _WIN32
// Through the loader, as the editor reads it.
static bool ReadLoadedResource(const std::string& path, std::vector<uint8_t>* data, std::string* error) {
    // Loading as a data file maps the module without running its code, which is enough for reading
    // resources.
    HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (module == nullptr) {
        *error = "cannot load " + path;
        return false;
    }
    bool ok = false;
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(16000), "PIPL");
    // Each step passes a null on to the next, so one test of bytes covers a missing resource, a
    // failed load and a failed lock.
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const uint8_t* bytes = loaded ? (const uint8_t*)LockResource(loaded) : nullptr;
    if (bytes != nullptr) {
        // The copy has to be made before FreeLibrary, because bytes points into the mapped module.
        data->assign(bytes, bytes + SizeofResource(module, found));
        ok = true;
    } else {
        *error = path + " has no PIPL resource 16000";
    }
    FreeLibrary(module);
    return ok;
}
#endif

int CommandPipl(Host&, int argc, char** argv) {
    if (argc != 1) {
        fprintf(stderr, "usage: stihost pipl MODULE.8bi\n");
        return exitUsage;
    }
    std::vector<uint8_t> pipl;
    std::string error;
#ifdef _WIN32
    bool found = ReadLoadedResource(argv[0], &pipl, &error);
    // The file reader the native build uses must see the same bytes.
    std::vector<uint8_t> fromFile;
    // The second read happens only if the loader found the resource; otherwise the loader's own
    // error is kept for the message below.
    if (found && (!ReadPeResource(argv[0], "PIPL", 16000, &fromFile, &error) || fromFile != pipl)) {
        fprintf(stderr, "stihost: the loader and the file reader disagree on the property list %s\n", error.c_str());
        return exitHostFailure;
    }
#else
    bool found = ReadPeResource(argv[0], "PIPL", 16000, &pipl, &error);
#endif
    if (!found) {
        fprintf(stderr, "stihost: %s\n", error.c_str());
        return exitHostFailure;
    }
    std::string text;
    bool ok = DecodePipl(pipl, &text, &error);
    // Printed before ok is checked, so whatever text was decoded from a malformed list is still
    // shown.
    fputs(text.c_str(), stdout);
    if (!ok) {
        fprintf(stderr, "stihost: malformed property list: %s\n", error.c_str());
        return exitRefused;
    }
    return exitOk;
}
