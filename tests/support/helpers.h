#pragma once
#include <QtCore/QString>

// Path of a helper executable built from tests/**/<name>.cpp.
inline QString helperPath(const QString& name) {
    return QStringLiteral(TESSIK_TEST_HELPER_DIR) + QLatin1Char('/') + name;
}
