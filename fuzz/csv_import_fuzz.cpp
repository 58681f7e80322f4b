// Delimited text as a pipe table: every line a row between bars, one
// separator line after the header, and nothing thrown.
#include "import/delimited_text.h"

#include "fuzz_input.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessik::fuzz;
    const QString text = QString::fromUtf8(bytesOf(data, size));
    for (const bool tsv : {false, true}) {
        const DelimitedTable table = parseDelimitedText(text, tsv ? QLatin1Char('\t') : QLatin1Char(','));
        const QString md = convertCsvToMarkdown(text, tsv).markdown;
        if (table.isEmpty()) {
            if (!md.isEmpty()) std::abort();
            continue;
        }
        if (!md.endsWith(QLatin1Char('\n'))) std::abort();
        const QStringList lines = md.chopped(1).split(QLatin1Char('\n'));
        if (lines.size() != table.size() + 1) std::abort();
        for (const QString& line : lines) {
            if (!line.startsWith(QLatin1String("| ")) || !line.endsWith(QLatin1String(" |"))) std::abort();
        }
        if (!lines[1].startsWith(QLatin1String("| ---"))) std::abort();
    }
    return 0;
}
