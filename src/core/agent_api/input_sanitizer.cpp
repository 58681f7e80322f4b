#include "core/agent_api/input_sanitizer.h"

#include <QtCore/QRegularExpression>

QString InputSanitizer::clean(const QString& text, int maxLength) {
    static const QRegularExpression markup(QStringLiteral("<[^>]+>"));
    QString out = text.left(maxLength);
    out.remove(markup);
    return out.trimmed();
}
