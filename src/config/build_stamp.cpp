// The build number and date, given by the build (src/CMakeLists.txt) to this
// file alone. It includes nothing, so that a new commit or day, which changes
// them, compiles next to nothing again.
#ifndef TESSIK_BUILD_NUMBER
#define TESSIK_BUILD_NUMBER "0"
#endif
#ifndef TESSIK_BUILD_DATE
#define TESSIK_BUILD_DATE ""
#endif

extern const char* const kTessikBuildNumber;
extern const char* const kTessikBuildDate;
const char* const kTessikBuildNumber = TESSIK_BUILD_NUMBER;
const char* const kTessikBuildDate = TESSIK_BUILD_DATE;
