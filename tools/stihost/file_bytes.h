// Whole files in and out, for the host program and its tests.
#ifndef STIHOST_FILE_BYTES_H
#define STIHOST_FILE_BYTES_H

#include <stdint.h>

#include <string>
#include <vector>

// Whole-file helpers.
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>* bytes, std::string* error);
bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error);

#endif
