#pragma once
// JSON text written straight into a buffer, byte for byte as nlohmann's
// compact dump writes the same values: large documents (the vault index, the
// derived index) are written without building a JSON tree first, which cost
// more than the rest of their save.
#include "utils/json.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace json_fast {

// A quoted, escaped JSON string of UTF-8 bytes (no ensure_ascii). False, with
// nothing appended, when the bytes are not valid UTF-8: the caller then lets
// nlohmann write them, with its replacement rule.
bool appendEscaped(QByteArray& out, const char* p, qsizetype n);
void appendText(QByteArray& out, const QString& s);
void appendTextList(QByteArray& out, const QStringList& list);
void appendInt(QByteArray& out, qint64 v);
// Any value; reals and binary values in nlohmann's own number format.
void appendJson(QByteArray& out, const Json& v);

}  // namespace json_fast
