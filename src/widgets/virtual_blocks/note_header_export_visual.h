#pragma once
// The read-only note header that print preview and the visual PDF export put
// on the first page: the editor's header view without callbacks, kind shown
// as a plain note, no state markers, metadata line pinned open.
#include "core/blocks/virtual_nodes.h"
#include "widgets/virtual_blocks/note_header_controller.h"

#include <QCoro/QCoroTask>
#include <QtCore/QPointer>
#include <QtQml/qqml.h>
#include <QtQuick/QQuickItem>

#include <functional>
#include <optional>


class NoteHeaderExportVisual : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
public:
    struct Fields {
        QString title;
        QStringList tags;
        QString paperColorHex;
        std::optional<qint64> createdMs;
        std::optional<QString> fontFamily;
        double baseFontSize = 16;
        HeaderStyle headerStyle = HeaderStyle::defaultStyle;
        std::optional<QString> subtitle;
        std::optional<QString> authorLine;
        std::optional<QString> abstractText;
        std::optional<QString> coverImageId;
        std::function<QCoro::Task<std::optional<QByteArray>>(QString)> resolveResourceBytes;
    };

    explicit NoteHeaderExportVisual(QQuickItem* parent = nullptr);
    ~NoteHeaderExportVisual() override;

    // Builds the header for these fields; needs the item to be in a QML engine's scene.
    void setFields(Fields fields, QQmlEngine* engine);
    NoteHeaderController* controller() const { return controller_; }

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    QPointer<NoteHeaderController> controller_;
    QPointer<QQuickItem> view_;
};
