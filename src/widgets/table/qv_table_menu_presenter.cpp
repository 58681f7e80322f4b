#include "widgets/table/qv_table_menu_presenter.h"

#include "core/table/table_edit_host.h"
#include "utils/color_utils.h"
#include "widgets/frosted_menu.h"
#include "widgets/table/qv_table_context.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>

namespace detail_qv_table_menu_presenter {

QString hexOf(const QColor& c) { return QString::asprintf("#%02x%02x%02x", c.red(), c.green(), c.blue()); }

QString qmlString(const QString& s) {
    QString out = s;
    out.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    return u'"' + out + u'"';
}

// A picker row as a QML component made for this menu.
QQmlComponent* pickerComponent(QQmlEngine* engine, QVTableMenuItem::PickerKind kind, const QColor& ink,
                               int columnAlign, QObject* owner) {
    QStringList buttons;
    for (const auto& b : table_menus::pickerButtons(kind, ink, columnAlign)) {
        const bool clear = b.id == QLatin1String("cell_color_0");
        buttons << QStringLiteral("{id: %1, tooltip: %2, color: Qt.rgba(%3, %4, %5, %6), sample: %7, highlighted: %8, "
                                  "clear: %9}")
                       .arg(qmlString(b.id), qmlString(b.tooltip))
                       .arg(b.color.redF())
                       .arg(b.color.greenF())
                       .arg(b.color.blueF())
                       .arg(b.color.alphaF())
                       .arg(b.sample)
                       .arg(b.highlighted ? "true" : "false", clear ? "true" : "false");
    }
    const char* icons[4] = {"", "▧", "A̲", "Aa"};
    const QString source =
        QStringLiteral("import QtQuick\nimport Tessik\nTablePickerRow { kind: %1; ink: %2; leadGlyph: %3; "
                       "leadTooltip: %4; buttons: [%5]; onPicked: (id) => parent.select(id) }\n")
            .arg(int(kind))
            .arg(qmlString(hexOf(ink)), qmlString(QString::fromUtf8(icons[int(kind)])),
                 qmlString(table_menus::pickerTooltip(kind)), buttons.join(u','));
    auto* component = new QQmlComponent(engine, owner);
    component->setData(source.toUtf8(), QUrl(QStringLiteral("qrc:/qt/qml/Tessik/widgets/table/picker.qml")));
    return component;
}

}  // namespace detail_qv_table_menu_presenter

QVTableMenuPresenter::QVTableMenuPresenter(QVTableContext& table) : table_(table) {}

QVTableMenuPresenter::Colors QVTableMenuPresenter::colors() const {
    Colors c;
    table::QVTableEditHost* host = table_.host();
    const std::optional<QString> paper = host ? host->paperColorHex() : std::nullopt;
    c.surface = paper && !paper->isEmpty() ? QVcolorFromHex(paper) : QColor(Qt::white);
    if (!c.surface.isValid()) c.surface = Qt::white;
    c.ink = QVgetHighContrastInkColor(c.surface);
    c.faintInk = c.ink;
    c.faintInk.setAlphaF(0.15f);
    c.panel = c.surface;
    c.panel.setAlphaF(0.98f);
    return c;
}

void QVTableMenuPresenter::present(const QList<QVTableMenuItem>& items, double width, QPointF global, int columnAlign,
                                   std::function<void(std::optional<QString>)> done) {
    if (show_) {
        show_(items, width, global, std::move(done));
        return;
    }
    QQuickItem* context = table_.environment().overlayContext();
    QQmlEngine* engine = context ? qmlEngine(context) : nullptr;
    const Colors colors = this->colors();
    QList<FrostedMenuEntry*> entries;
    for (const auto& item : items) {
        FrostedMenuEntry* e = nullptr;
        switch (item.kind) {
        case QVTableMenuItem::Kind::Divider:
            e = FrostedMenuEntry::divider();
            break;
        case QVTableMenuItem::Kind::Header:
            e = FrostedMenuEntry::header(item.label);
            break;
        case QVTableMenuItem::Kind::Picker:
            if (!engine) continue;
            e = new FrostedMenuEntry;
            e->builder = detail_qv_table_menu_presenter::pickerComponent(engine, item.picker, colors.ink, columnAlign, e);
            break;
        case QVTableMenuItem::Kind::Action:
            e = new FrostedMenuEntry;
            e->value = item.id;
            e->label = item.label;
            // The menu draws one mark, a tick: radio and check entries both use it.
            e->checked = item.mark != QVTableMenuItem::Mark::None && item.marked;
            break;
        }
        entries << e;
    }
    FrostedMenuController::Options options;
    options.globalPosition = global;
    options.width = width;
    auto finish = [done = std::move(done)](const QVariant& value) {
        done(value.isValid() && !value.toString().isEmpty() ? std::optional(value.toString()) : std::nullopt);
    };
    showFrostedMenu(context, entries, colors.ink, colors.surface, options, std::move(finish));
}
