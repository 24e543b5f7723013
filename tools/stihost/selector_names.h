// The names of the module's selectors, for messages and scripts.
#ifndef STIHOST_SELECTOR_NAMES_H
#define STIHOST_SELECTOR_NAMES_H

#include <string>

// Selector names and numbers ("ReadStart" <-> 2); -1 / "" when unknown.
int SelectorNumber(const std::string& name);
std::string SelectorName(int selector);

#endif
