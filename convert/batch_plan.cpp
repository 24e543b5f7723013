#include "batch_plan.h"

#include <map>

#include "path_text.h"
#include "sti_manifest.h"

namespace sticonv {

namespace {

bool refuse_same_output(const std::vector<BatchOutputName>& outputs, const char* verb, Failure* failure) {
    std::map<std::string, const BatchOutputName*> seen;
    for (const BatchOutputName& job : outputs) {
        const auto found = seen.emplace(compared_name(job.output), &job);
        if (found.second) continue;
        const BatchOutputName& other = *found.first->second;
        if (other.output == job.output)
            return fail(failure, kExitUsage,
                        other.input + " and " + job.input + " would both be " + verb + " as " + job.output +
                            "; convert them in separate commands");
        return fail(failure, kExitUsage,
                    other.input + " and " + job.input + " would be " + verb + " as " + other.output + " and " +
                        job.output +
                        ", names that differ only in case, so one would overwrite the other on Windows; "
                        "convert them in separate commands");
    }
    return true;
}

bool refuse_output_inside(const std::vector<BatchOutputName>& outputs, const char* verb, const char* why,
                          Failure* failure) {
    std::map<std::string, const BatchOutputName*> byName;
    for (const BatchOutputName& job : outputs) byName.emplace(compared_name(job.output), &job);
    for (const BatchOutputName& job : outputs) {
        const std::string name = compared_name(job.output);
        for (size_t cut = name.rfind('/'); cut != std::string::npos && cut != 0; cut = name.rfind('/', cut - 1)) {
            const auto outer = byName.find(name.substr(0, cut));
            if (outer == byName.end()) continue;
            const BatchOutputName& other = *outer->second;
            return fail(failure, kExitUsage,
                        other.input + " and " + job.input + " would be " + verb + " as " + other.output + " and " +
                            job.output + ", the second inside the first, " + why +
                            "; convert them in separate commands");
        }
    }
    return true;
}

}  // namespace

ExportPlace place_export(const BatchInput& file, const std::string& fileName, const std::string& dir) {
    ExportPlace place;
    const std::string stem = name_stem(fileName);
    place.place = join_path(file.place, stem);
    place.output = join_path(dir, place.place);
    // "...sti" has the stem "..": its pages would land beside DIR.
    if (!is_plain_name(stem))
        fail(&place.failure, kExitRefused,
             file.path + ": its name without the extension, \"" + stem + "\", cannot name a folder inside " + dir +
                 "; rename the file");
    return place;
}

bool check_batch_outputs(const std::vector<BatchOutputName>& outputs, const char* verb, const char* insideWhy,
                         Failure* failure) {
    return refuse_same_output(outputs, verb, failure) && refuse_output_inside(outputs, verb, insideWhy, failure);
}

}  // namespace sticonv
