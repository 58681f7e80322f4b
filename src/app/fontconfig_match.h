#pragma once
// Qt makes each font engine with a fontconfig match whose pattern names the
// face's file, only to read the face's render settings (hinting,
// antialiasing); the match scores every installed face, 0.4 ms each. A face
// in another file never wins it: the file is the first thing a match
// compares. So the match is made among that file's faces alone.
#include <fontconfig/fontconfig.h>

namespace fontconfig_match {

// FcFontMatch(config, pattern, result) made among the faces of the file the
// pattern names, the same pattern it would give; null when that cannot be
// told (no file or more than one named, no face of that file, a face that
// names no file), and the caller makes the whole match.
FcPattern* matchWithinFile(FcConfig* config, FcPattern* pattern, FcResult* result);

}  // namespace fontconfig_match
