#pragma once
#include <QtCore/QString>

// Path of a helper executable built from tests/**/<name>.cpp.
QString helperPath(const QString& name);

// Path of a file under tests/ in the source tree, e.g. "core/table/oracle".
QString testSourcePath(const QString& rel);
