// The session's fixture files, made through the codec.
#ifndef STI_TESTS_GIMP_FIXTURES_H
#define STI_TESTS_GIMP_FIXTURES_H

#include <string>

namespace gimp_session {

// Writes every fixture of scenarios.h into `dir`; false with *error set
// when one cannot be made or written.
bool write_fixtures(const std::string& dir, std::string* error);

}  // namespace gimp_session

#endif
