// The folders of this checkout, the one file that names them. It includes
// nothing, so that the compile every new clone must redo (the paths differ)
// costs next to nothing; as definitions seen by other files they made each of
// those objects depend on where the checkout lives.
extern const char* const kTestHelperDir;
extern const char* const kTestSourceDir;
const char* const kTestHelperDir = TESSIK_TEST_HELPER_DIR;
const char* const kTestSourceDir = TESSIK_TEST_SOURCE_DIR;
