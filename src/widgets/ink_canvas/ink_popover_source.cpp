#include "widgets/ink_canvas/ink_popover_source.h"

#include "utils/bilingual.h"

#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>

QQuickItem* ink_popover::engineItem(QQuickItem* item) {
    for (QQuickItem* i = item; i; i = i->parentItem())
        if (qmlEngine(i)) return i;
    return nullptr;
}

QString ink_popover::qmlString(const QString& text) {
    QString out = text;
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

QString ink_popover::colorSource(const QColor& ink, quint32 startArgb, bool eyedropper) {
    const QString dropper =
        eyedropper ? QStringLiteral("; showEyedropper: true; eyedropperTip: ") +
                         qmlString(bilingual(QStringLiteral("Eyedropper — pick a colour from the drawing"),
                                             QStringLiteral("吸管 — 从画布上取色")))
                   : QString();
    return QStringLiteral("import QtQuick\nimport Tessik\nInkColorPopover { ink: %1; startArgb: %2; title: %3; "
                          "presetsCaption: %4; recentCaption: %5; hexLabel: %6%7 }\n")
        .arg(qmlString(ink.name(QColor::HexArgb)))
        .arg(double(startArgb), 0, 'f', 0)
        .arg(qmlString(bilingual(QStringLiteral("Color"), QStringLiteral("颜色"))),
             qmlString(bilingual(QStringLiteral("Presets"), QStringLiteral("预设"))),
             qmlString(bilingual(QStringLiteral("Recent"), QStringLiteral("最近"))),
             qmlString(bilingual(QStringLiteral("Hex"), QStringLiteral("色值"))), dropper);
}

QString ink_popover::widthSource(const QColor& ink, const QColor& stroke, double startWidth) {
    return QStringLiteral("import QtQuick\nimport Tessik\nInkWidthPopover { ink: %1; stroke: %2; startWidth: %3; title: %4; "
                          "presetsCaption: %5 }\n")
        .arg(qmlString(ink.name(QColor::HexArgb)), qmlString(stroke.name(QColor::HexArgb)))
        .arg(startWidth)
        .arg(qmlString(bilingual(QStringLiteral("Width"), QStringLiteral("画笔宽度"))),
             qmlString(bilingual(QStringLiteral("Presets"), QStringLiteral("预设"))));
}
