#include "app/fontconfig_match.h"

#include <cstring>
#include <initializer_list>

namespace fontconfig_match {

namespace {

// The pattern's one file, or null when it names none or several.
const FcChar8* onlyFile(FcPattern* pattern) {
    FcChar8* file = nullptr;
    FcChar8* another = nullptr;
    if (FcPatternGetString(pattern, FC_FILE, 0, &file) != FcResultMatch) return nullptr;
    if (FcPatternGetString(pattern, FC_FILE, 1, &another) == FcResultMatch) return nullptr;
    return file;
}

}  // namespace

FcPattern* matchWithinFile(FcConfig* config, FcPattern* pattern, FcResult* result) {
    const FcChar8* file = onlyFile(pattern);
    if (!file) return nullptr;
    FcFontSet* sameFile = FcFontSetCreate();
    if (!sameFile) return nullptr;
    bool answerable = true;
    // In the whole match's order (the system's faces, then the
    // application's), as the first of equal scores wins.
    for (const FcSetName which : {FcSetSystem, FcSetApplication}) {
        FcFontSet* set = FcConfigGetFonts(config, which);
        for (int i = 0; answerable && set && i < set->nfont; ++i) {
            // A face naming no file ties with the named one on the file and
            // could win on what follows.
            const FcChar8* faceFile = onlyFile(set->fonts[i]);
            if (!faceFile) {
                answerable = false;
            } else if (std::strcmp(reinterpret_cast<const char*>(faceFile), reinterpret_cast<const char*>(file)) == 0) {
                FcPatternReference(set->fonts[i]);
                FcFontSetAdd(sameFile, set->fonts[i]);
            }
        }
    }
    FcPattern* match = nullptr;
    if (answerable && sameFile->nfont > 0) {
        FcResult own = FcResultNoMatch;
        FcFontSet* sets[] = {sameFile};
        match = FcFontSetMatch(config, sets, 1, pattern, result ? result : &own);
    }
    FcFontSetDestroy(sameFile);
    return match;
}

}  // namespace fontconfig_match
