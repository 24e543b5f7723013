// A small reader for the resource section of a PE module file, so the
// property list of the Windows module can be read on any system.
#include <stddef.h>
#include <string.h>

#include "file_bytes.h"
#include "pe_resources.h"

namespace {

// Bounds-checked little-endian reads. A read past the end gives 0 and clears `ok`, which is never
// set again, so a run of reads can be checked once at its end. It holds a reference, so the byte
// vector must outlive it.
struct Reader {
    const std::vector<uint8_t>& bytes;
    bool ok = true;

    uint32_t U16(uint64_t offset) {
        // Offsets are 64-bit, so sums of 32-bit values from the file do not wrap before this
        // comparison.
        if (offset + 2 > bytes.size()) return Fail();
        return (uint32_t)bytes[offset] | ((uint32_t)bytes[offset + 1] << 8);
    }
    uint32_t U32(uint64_t offset) {
        if (offset + 4 > bytes.size()) return Fail();
        return U16(offset) | (U16(offset + 2) << 16);
    }
    uint32_t Fail() {
        ok = false;
        return 0;
    }
};

struct Section {
    uint32_t virtualAddress;
    uint32_t virtualSize;
    uint32_t rawSize;
    uint32_t rawOffset;
};

const uint32_t kSubdirectory = 0x80000000u;
const uint32_t kNamed = 0x80000000u;

// The entry of a resource directory (at `directory` bytes into the
// section) whose id or name matches; 0 when none.
uint32_t FindEntry(Reader& reader, uint64_t base, uint32_t directory, const std::string* name, int id) {
    // A directory has a 16-byte header, with the counts of named and numbered entries at 12 and
    // 14, followed by 8-byte entries.
    uint32_t named = reader.U16(base + directory + 12);
    uint32_t numbered = reader.U16(base + directory + 14);
    // Testing `ok` ends the loop at the first read outside the file, however large the counts
    // claim to be.
    for (uint32_t i = 0; i < named + numbered && reader.ok; ++i) {
        uint64_t entry = base + directory + 16 + 8ull * i;
        uint32_t key = reader.U32(entry);
        uint32_t target = reader.U32(entry + 4);
        if (name == nullptr && id < 0) return target;  // the first one
        if ((key & kNamed) != 0 && name != nullptr) {
            // The low 31 bits of a named key are an offset from the section's start, to a 16-bit
            // length and that many 16-bit characters. Each is compared with one byte of `name`, so
            // case matters.
            uint64_t text = base + (key & ~kNamed);
            uint32_t length = reader.U16(text);
            if (length != name->size()) continue;
            bool same = true;
            for (uint32_t c = 0; c < length && same; ++c) same = reader.U16(text + 2 + 2ull * c) == (uint8_t)(*name)[c];
            if (same) return target;
        } else if ((key & kNamed) == 0 && name == nullptr && (int)key == id) {
            return target;
        }
    }
    return 0;
}

}  // namespace

bool ReadPeResource(const std::string& modulePath, const std::string& type, int id, std::vector<uint8_t>* data,
                    std::string* error) {
    std::vector<uint8_t> bytes;
    if (!ReadFileBytes(modulePath, &bytes, error)) return false;
    Reader reader{bytes};
    uint32_t pe = reader.U32(0x3C);
    // The offset at 0x3C leads to the "PE" signature, and the file itself must begin with "MZ". A
    // signature outside the file reads as 0 and fails the comparison.
    if (!reader.ok || reader.U32(pe) != 0x00004550 || reader.U16(0) != 0x5A4D) {
        *error = modulePath + " is not a PE module";
        return false;
    }
    uint64_t coff = pe + 4;
    uint32_t sectionCount = reader.U16(coff + 2);
    uint32_t optionalSize = reader.U16(coff + 16);
    uint64_t optional = coff + 20;
    uint32_t magic = reader.U16(optional);
    // The 64-bit format (0x20B) has a longer optional header than the 32-bit one (0x10B), so its
    // directories start at 112 instead of 96. The directory count is the four bytes just before
    // them.
    uint64_t directories = optional + (magic == 0x20B ? 112 : 96);
    uint32_t directoryCount = reader.U32(optional + (magic == 0x20B ? 108 : 92));
    // Resources are directory 2, so at least three must be present.
    if (!reader.ok || (magic != 0x20B && magic != 0x10B) || directoryCount < 3) {
        *error = modulePath + " has no resource directory";
        return false;
    }
    uint32_t resourceRva = reader.U32(directories + 2 * 8);
    std::vector<Section> sections;
    for (uint32_t i = 0; i < sectionCount; ++i) {
        // Section headers are 40 bytes each and start where the optional header ends, by the size
        // the file gives. Failed reads here are caught by the `ok` test after the loop.
        uint64_t header = optional + optionalSize + 40ull * i;
        sections.push_back(Section{reader.U32(header + 12), reader.U32(header + 8), reader.U32(header + 16),
                                   reader.U32(header + 20)});
    }
    // File offset of an RVA, through the section that holds it.
    auto fileOffset = [&](uint32_t rva, uint64_t* offset) {
        for (const Section& s : sections) {
            // The larger size is used because either may exceed the other. For a section at
            // address 0x3000 with raw offset 0x1200, address 0x3010 maps to 0x1210.
            uint32_t extent = s.virtualSize > s.rawSize ? s.virtualSize : s.rawSize;
            if (rva >= s.virtualAddress && rva - s.virtualAddress < extent) {
                *offset = (uint64_t)s.rawOffset + (rva - s.virtualAddress);
                return true;
            }
        }
        return false;
    };
    uint64_t base = 0;
    if (!reader.ok || resourceRva == 0 || !fileOffset(resourceRva, &base)) {
        *error = modulePath + " has no resources";
        return false;
    }
    // The tree has three levels: type, id, language. The type is matched by name, and the first
    // language is taken. A miss gives 0, which lacks the subdirectory bit, so the later lookups
    // are skipped and the test below reports it.
    uint32_t typeEntry = FindEntry(reader, base, 0, &type, -1);
    uint32_t idEntry = (typeEntry & kSubdirectory) ? FindEntry(reader, base, typeEntry & ~kSubdirectory, nullptr, id) : 0;
    uint32_t languageEntry =
        (idEntry & kSubdirectory) ? FindEntry(reader, base, idEntry & ~kSubdirectory, nullptr, -1) : 0;
    if (!reader.ok || languageEntry == 0 || (languageEntry & kSubdirectory) != 0) {
        *error = modulePath + " has no resource " + type + " " + std::to_string(id);
        return false;
    }
    // The leaf holds the data's address in the loaded image, not an offset into the section, so it
    // goes through fileOffset again.
    uint32_t dataRva = reader.U32(base + languageEntry);
    uint32_t size = reader.U32(base + languageEntry + 4);
    uint64_t offset = 0;
    if (!reader.ok || !fileOffset(dataRva, &offset) || offset + size > bytes.size()) {
        *error = modulePath + ": resource " + type + " " + std::to_string(id) + " lies outside the file";
        return false;
    }
    data->assign(bytes.begin() + (ptrdiff_t)offset, bytes.begin() + (ptrdiff_t)(offset + size));
    return true;
}
