// Selector names and numbers.
#include "selector_names.h"

// Maps selector numbers to names and back through one table, where a name's position is its
// number, so the order must not change.
static const char* const kSelectorNames[] = {
    "About",           "ReadPrepare",      "ReadStart",      "ReadContinue",  "ReadFinish",
    "OptionsPrepare",  "OptionsStart",     "OptionsContinue", "OptionsFinish", "EstimatePrepare",
    "EstimateStart",   "EstimateContinue", "EstimateFinish", "WritePrepare",  "WriteStart",
    "WriteContinue",   "WriteFinish",      "FilterFile"};

int SelectorNumber(const std::string& name) {
    for (int i = 0; i < 18; ++i)
        if (name == kSelectorNames[i]) return i;
    return -1;
}

std::string SelectorName(int selector) {
    // The bounds here and in SelectorNumber follow the table's 18 entries; 18 gives "selector 18".
    if (selector < 0 || selector > 17) return selector < 0 ? std::string() : "selector " + std::to_string(selector);
    return kSelectorNames[selector];
}
