#include "import/import_dispatch.h"

// The document readers join here as they are built; until then their kinds
// are refused as unsupported.
ImportReaders ImportReaders::standard() {
    return ImportReaders{};
}
