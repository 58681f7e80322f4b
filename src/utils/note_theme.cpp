#include "utils/note_theme.h"

#include "utils/color_utils.h"

namespace {

QString familyOr(const std::optional<QString>& family, const QString& current) {
    return family ? *family : current;
}

}  // namespace

AppTheme NoteThemeData::generate(const AppTheme& base, const std::optional<QString>& fontFamily, const QColor& ink,
                                 const QColor& paper) {
    AppTheme t = base;
    t.pageBackground = Qt::transparent;
    t.card.fill = Qt::transparent;
    t.iconColor = ink;
    t.primaryIconColor = ink;

    t.scheme.surface = Qt::transparent;
    t.scheme.onSurface = ink;
    t.scheme.primary = ink;
    t.scheme.onPrimary = paper;
    t.scheme.secondary = ink;
    t.scheme.onSurfaceVariant = QVwithOpacity(ink, 0.7);

    t.bodyText.color = ink;
    t.bodyText.fontFamily = familyOr(fontFamily, t.bodyText.fontFamily);
    t.displayText.color = ink;
    t.displayText.fontFamily = familyOr(fontFamily, t.displayText.fontFamily);
    t.textDecorationColor = ink;
    t.textButtonForeground = ink;

    t.listRow.iconColor = QVwithOpacity(ink, 0.8);
    t.listRow.textColor = ink;
    t.listRow.titleStyle = {ink, 14, 500, 0, familyOr(fontFamily, t.listRow.titleStyle.fontFamily)};
    t.listRow.subtitleStyle = {QVwithOpacity(ink, 0.7), 12, 0, 0, familyOr(fontFamily, t.listRow.subtitleStyle.fontFamily)};
    t.listRow.tileFill = Qt::transparent;
    t.listRow.selectedFill = QVwithOpacity(ink, 0.1);

    t.textField.filled = false;
    t.textField.labelStyle = {QVwithOpacity(ink, 0.7), 0, 0, 0, familyOr(fontFamily, t.textField.labelStyle.fontFamily)};
    t.textField.hintStyle = {QVwithOpacity(ink, 0.5), 0, 0, 0, familyOr(fontFamily, t.textField.hintStyle.fontFamily)};
    t.textField.prefixIconColor = QVwithOpacity(ink, 0.7);
    t.textField.idleBorder = {FieldBorderKind::underline, QVwithOpacity(ink, 0.2), 1, 4, true};
    t.textField.focusedBorder = {FieldBorderKind::underline, ink, 1, 4, true};
    t.textField.labelFloatsWhenNeeded = true;
    t.textField.labelStartAligned = true;
    t.textField.dense = false;
    t.textField.collapsed = false;

    t.textSelection = {ink, QVwithOpacity(ink, 0.3), ink};

    t.tooltip.padding = QMarginsF(10, 6, 10, 6);
    t.tooltip.verticalOffset = 12;
    t.tooltip.waitMs = 500;
    t.tooltip.fill = paper;
    t.tooltip.borderColor = QVwithOpacity(ink, 0.15);
    t.tooltip.borderWidth = 1;
    t.tooltip.radius = 6;
    t.tooltip.shadowColor = QVwithOpacity(ink, 0.15);
    t.tooltip.shadowOffset = QPointF(0, 2);
    t.tooltip.shadowBlur = 4;
    t.tooltip.text = {ink, 12, 500, 0, familyOr(fontFamily, t.tooltip.text.fontFamily)};
    return t;
}
