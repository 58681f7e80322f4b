#pragma once
// The editor's stylesheet inputs the editor benchmarks draw with: the note's
// usual font and paper, ruled, links resolved.
#include "widgets/rich_doc_editor/rich_doc_stylesheet.h"

#include <QtGui/QColor>

namespace editor_bench {

inline RichDocStyleInputs styleInputs() {
    RichDocStyleInputs in;
    in.runtimeFontSize = 16;
    in.fontColorHex = QStringLiteral("#2B2B2B");
    in.paperColorHex = QStringLiteral("#FBF8F1");
    in.lined = [] { return true; };
    in.titleExists = [](const QString&) { return true; };
    in.linkColor = [] { return QColor(0x1e, 0x63, 0xc4); };
    return in;
}

}  // namespace editor_bench
