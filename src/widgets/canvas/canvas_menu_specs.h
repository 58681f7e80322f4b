#pragma once
// The whiteboard's choices offered in several places (adding a node,
// aligning, distributing, edge line styles, node style presets), each table
// in the order its menus show it. Labels are looked up in the interface
// language at every read.
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <optional>

enum class CanvasAddNodeKind { text, noteRef, image, file, group, webEmbed };

// "text", "noteRef", "image", "file", "group", "webEmbed".
QString canvasAddNodeKindKey(CanvasAddNodeKind kind);
std::optional<CanvasAddNodeKind> canvasAddNodeKindFromKey(const QString& key);

struct CanvasMenuLabel {
    const char* en;
    const char* zh;
    QString text() const;
};

struct CanvasAddNodeSpec {
    CanvasAddNodeKind kind;
    QString icon;
    CanvasMenuLabel name;
    QString label() const { return name.text(); }
};

// The key is an align mode, a distribute mode or an edge style key.
struct CanvasKeyedSpec {
    QString key;
    QString icon;
    CanvasMenuLabel name;
    QString label() const { return name.text(); }
};
using CanvasAlignSpec = CanvasKeyedSpec;
using CanvasDistributeSpec = CanvasKeyedSpec;
using CanvasEdgeStyleSpec = CanvasKeyedSpec;

struct CanvasStylePreset {
    QString id;
    std::optional<QString> color;
    QString shape;
    QString borderStyle;
};

// An inline text of the board's bars and menus in the interface language.
QString canvasText(const char* en, const char* zh);
// One choice of a bar's or the rail's menu as its view reads it:
// {value, label, icon, checked}.
QVariantMap canvasMenuRow(const QString& value, const QString& label, const QString& icon, bool checked = false);

const QList<CanvasAddNodeSpec>& kCanvasAddNodeSpecs();
const QList<CanvasAlignSpec>& kCanvasAlignSpecs();
const QList<CanvasEdgeStyleSpec>& kCanvasEdgeStyleSpecs();
const QList<CanvasDistributeSpec>& kCanvasDistributeSpecs();
const QList<CanvasStylePreset>& canvasStylePresets();

// The spec of that key in the table, or nothing: an unknown key names no row.
std::optional<CanvasKeyedSpec> canvasSpecByKey(const QList<CanvasKeyedSpec>& table, const QString& key);
