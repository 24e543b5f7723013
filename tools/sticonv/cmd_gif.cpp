// gif: the core's animation of a file (gif_frames.h) encoded through the
// picture-file layer's GIF writer.
#include <utility>

#include "commands.h"
#include "file_io.h"
#include "gif_frames.h"
#include "picture/gif_write.h"
#include "sti_file.h"

namespace sticonv {

namespace {

bool encode_frames(const ParsedSti& sti, const std::string& path, const GifPlan& plan, Bytes* gif,
                   std::string* warning, Failure* failure) {
    picture::GifWriter writer;
    std::string error;
    if (!writer.begin(plan.width, plan.height, sti.image.palette, plan.delay, &error))
        return fail(failure, kExitIo, path + ": " + error);
    for (const GifFrame& frame : plan.frames) {
        Bytes indices;
        if (!decode_page(sti, frame.page, path, &indices, failure)) return false;
        if (!writer.add_frame(frame.left, frame.top, frame.width, frame.height, indices.data(), &error))
            return fail(failure, kExitIo, path + ": page " + std::to_string(frame.page) + ": " + error);
    }
    return writer.finish(gif, warning, &error) || fail(failure, kExitIo, path + ": " + error);
}

}  // namespace

bool write_gif(const std::string& path, const std::string& outPath, const GifOptions& options, Failure* failure,
               Notes* notes) {
    ParsedSti sti;
    GifPlan plan;
    Notes made;
    if (!load_sti(path, &sti, failure) || !plan_gif(sti, path, options, &plan, &made, failure)) return false;
    Bytes gif;
    std::string warning;
    if (!encode_frames(sti, path, plan, &gif, &warning, failure) ||
        !write_file(outPath, gif.data(), gif.size(), failure))
        return false;
    // The writer's word on what the file lacks comes before the core's notes.
    if (!warning.empty()) add_note(notes, outPath + ": " + warning);
    for (std::string& line : made) add_note(notes, std::move(line));
    return true;
}

}  // namespace sticonv
