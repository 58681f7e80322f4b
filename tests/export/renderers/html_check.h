#pragma once
// Debian's html5lib reads a page strictly and says what in it would run or
// fetch (html5_check.py beside this file).
#include "support/helpers.h"
#include "support/json_text.h"
#include "utils/json.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QString>

namespace html_check {

inline Json check(const QString& page) {
    const QString python = QStringLiteral("/usr/bin/python3");
    if (!QFile::exists(python)) {
        ADD_FAILURE() << "Debian's python3 is missing (scripts/install-deps.sh)";
        return Json::object();
    }
    QProcess p;
    p.start(python, {testSourcePath(QStringLiteral("export/renderers/html5_check.py"))});
    p.write(page.toUtf8());
    p.closeWriteChannel();
    p.waitForFinished(60000);
    const QByteArray out = p.readAllStandardOutput();
    if (p.exitCode() != 0 || out.isEmpty()) {
        ADD_FAILURE() << "html5_check failed: " << p.readAllStandardError().toStdString()
                      << " (python3-html5lib comes with scripts/install-deps.sh)";
        return Json::object();
    }
    return parseJson(std::string_view(out.constData(), size_t(out.size())));
}

// A page that parses strictly and would neither run nor fetch anything.
inline void expectInertPage(const QString& page, const char* what) {
    const Json r = check(page);
    EXPECT_TRUE(r.value("error", Json()).is_null()) << what << ": " << jsonText(r);
    EXPECT_EQ(r.value("scripts", -1), 0) << what;
    EXPECT_EQ(jsonText(r.value("events", Json())), "[]") << what;
    EXPECT_EQ(jsonText(r.value("fetches", Json())), "[]") << what;
    EXPECT_EQ(jsonText(r.value("codeLinks", Json())), "[]") << what;
    EXPECT_GT(r.value("elements", 0), 5) << what;
}

}  // namespace html_check
