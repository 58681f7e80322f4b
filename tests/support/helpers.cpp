#include "support/helpers.h"

#include <QtCore/QLatin1Char>

// The folders are compiled into this file alone: as definitions seen by every
// test file they made each object depend on where the checkout lives.
QString helperPath(const QString& name) {
    return QStringLiteral(TESSIK_TEST_HELPER_DIR) + QLatin1Char('/') + name;
}

QString testSourcePath(const QString& rel) {
    return QStringLiteral(TESSIK_TEST_SOURCE_DIR) + QLatin1Char('/') + rel;
}
