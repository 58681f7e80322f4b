#include "import/delimited_text.h"

#include "import/plain_text_import.h"

DelimitedTable parseDelimitedText(const QString& input, QChar delimiter) {
    QString text = input;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));

    DelimitedTable table;
    QList<QString> row;
    QString cell;
    bool quoted = false;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                    cell.append(QLatin1Char('"'));
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cell.append(c);
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == delimiter) {
            row.append(cell);
            cell.clear();
        } else if (c == QLatin1Char('\n')) {
            row.append(cell);
            cell.clear();
            table.append(row);
            row.clear();
        } else {
            cell.append(c);
        }
    }
    if (!cell.isEmpty() || !row.isEmpty()) {
        row.append(cell);
        table.append(row);
    }
    table.removeIf([](const QList<QString>& r) {
        for (const QString& c : r)
            if (!plain_text_import::isBlank(c)) return false;
        return true;
    });
    return table;
}

DocumentParseResult convertCsvToMarkdown(const QString& text, bool isTsv) {
    const DelimitedTable table = parseDelimitedText(text, isTsv ? QLatin1Char('\t') : QLatin1Char(','));
    if (table.isEmpty()) return {};
    qsizetype columns = 0;
    for (const auto& row : table) columns = std::max(columns, row.size());

    QString out;
    for (qsizetype r = 0; r < table.size(); ++r) {
        QStringList cells;
        cells.reserve(columns);
        for (qsizetype c = 0; c < columns; ++c) {
            QString cell = c < table[r].size() ? table[r][c] : QString();
            cell.replace(QLatin1Char('|'), QStringLiteral("\\|"));
            cell.replace(QLatin1Char('\n'), QLatin1Char(' '));
            cells.append(plain_text_import::trimmedImportSpace(cell));
        }
        out += QStringLiteral("| ") + cells.join(QStringLiteral(" | ")) + QStringLiteral(" |\n");
        if (r == 0) {
            out += QStringLiteral("| ") + QStringList(columns, QStringLiteral("---")).join(QStringLiteral(" | ")) +
                   QStringLiteral(" |\n");
        }
    }
    return DocumentParseResult{out, {}};
}
