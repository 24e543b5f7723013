// The facts' names and fixed texts (sprite_document.h lists what each
// holds). They are the GIMP 2.10 plug-in's parasite names: an XCF it saved
// carries them, so they never change.
#ifndef STI_SPRITE_FACT_NAMES_H
#define STI_SPRITE_FACT_NAMES_H

namespace sti_sprite {

const char kFormFact[] = "sti-form";
const char kOriginFact[] = "sti-origin";
const char kHeaderSizeFact[] = "sti-header-size";
const char kHeaderFact[] = "sti-header";
const char kHeaderFollowsFact[] = "sti-header-follows";
const char kAppDataFact[] = "sti-app-data";
const char kAppPagesFact[] = "sti-app-pages";
const char kAppRecordsFact[] = "sti-app-records";
const char kAppRecordFact[] = "sti-app-record";
const char kEmptyPageFact[] = "sti-empty-page";

const char kFormIndexed[] = "indexed";
const char kFormRgb565[] = "rgb565";
const char kHeaderFollowsPage[] = "page";
const char kAppRecordsPerPage[] = "16";

}  // namespace sti_sprite

#endif
