// The module's resources read from its file, on any system, and its
// property list decoded.
#ifndef STIHOST_PE_RESOURCES_H
#define STIHOST_PE_RESOURCES_H

#include <stdint.h>

#include <string>
#include <vector>

// The raw resource (type name `type`, numeric id) of a PE module file,
// found by reading the file's resource section; works on any system.
bool ReadPeResource(const std::string& modulePath, const std::string& type, int id, std::vector<uint8_t>* data,
                    std::string* error);
// The module's property list as text, one property a line; false when the
// list is malformed.
bool DecodePipl(const std::vector<uint8_t>& pipl, std::string* text, std::string* error);

#endif
