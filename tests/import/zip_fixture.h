#pragma once
// ZIP archives written by Python's zipfile, for the import's tests: an
// outside writer, and the one that can make what ours never would (links,
// names that climb out, sizes that lie, cut files).
#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtCore/QString>

namespace import_zip_fixture {

// Runs `body` with `z` an open zipfile.ZipFile on `path` for writing and
// `zipfile`, `struct` imported; after it, `after(path)` may patch the bytes.
inline void writeZip(const QString& path, const QString& body, const QString& after = {}) {
    const QString script = QStringLiteral(
                               "import sys, zipfile, struct\n"
                               "path = sys.argv[1]\n"
                               "with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:\n") +
                           body + QStringLiteral("\n") + after + QStringLiteral("\n");
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path});
    ASSERT_TRUE(p.waitForFinished(120000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

// A block of the with-statement: four spaces before each line.
inline QString lines(std::initializer_list<const char*> ls) {
    QString out;
    for (const char* l : ls) out += QStringLiteral("    ") + QString::fromUtf8(l) + QLatin1Char('\n');
    return out;
}

// Patches every local and central header's uncompressed size to `size`
// (the stated size a bomb lies with).
inline QString statedSizeIs(quint32 size) {
    return QStringLiteral(
               "data = bytearray(open(path, 'rb').read())\n"
               "i = 0\n"
               "while True:\n"
               "    i = data.find(b'PK\\x03\\x04', i)\n"
               "    if i < 0: break\n"
               "    struct.pack_into('<I', data, i + 22, %1); i += 4\n"
               "i = 0\n"
               "while True:\n"
               "    i = data.find(b'PK\\x01\\x02', i)\n"
               "    if i < 0: break\n"
               "    struct.pack_into('<I', data, i + 24, %1); i += 4\n"
               "open(path, 'wb').write(bytes(data))\n")
        .arg(size);
}

}  // namespace import_zip_fixture
