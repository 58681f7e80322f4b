#pragma once
// What the table's menus hold, as plain data: the sectioned table menus, the
// cell menu with its picker rows, the cell editor's short menu, and the three
// palettes. The component turns these into frosted menu entries.
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtGui/QColor>

#include <optional>

struct QVTableMenuItem {
    enum class Kind { Action, Header, Divider, Picker };
    enum class Mark { None, Radio, Check };
    enum class PickerKind { Align, CellColor, FontColor, FontSize };
    Kind kind = Kind::Action;
    QString id;
    QString label;
    Mark mark = Mark::None;
    bool marked = false;
    PickerKind picker = PickerKind::Align;
    bool operator==(const QVTableMenuItem&) const = default;
};

// One button of a picker row.
struct QVTablePickerButton {
    QString id;
    QString tooltip;
    QColor color;  // fill, letter or ring; invalid for none
    double sample = 0;  // letter size of a size button; 0 for the reset symbol
    bool highlighted = false;
    bool operator==(const QVTablePickerButton&) const = default;
};

namespace table_menus {

struct PaletteEntry {
    const char* en;
    const char* zh;
    const char* stored;  // nullptr: removes
};
extern const PaletteEntry kCellPalette[8];
extern const PaletteEntry kFontPalette[8];
struct SizeEntry {
    const char* label;
    double factor;  // 0: removes
};
extern const SizeEntry kSizePalette[7];
// The sample letter size of size button n.
double sizeSample(int n);

// The table actions menu with the chosen sections (in the order of the flags'
// sections); empty when no section applies.
struct Sections {
    bool columnOps = false;
    bool tableAlign = false;
    bool rowOps = false;
    bool style = false;
    bool size = false;
    bool sortOps = false;
};
QList<QVTableMenuItem> tableActionsMenu(const Sections& sections, int rowCount, int columnAlign, int frameAlign,
                                        bool zebra);
QList<QVTableMenuItem> cellContextMenu(bool canMerge, bool canUnmerge, bool hasImage);
// "Insert Image" only where a file dialog can pick one.
QList<QVTableMenuItem> inlineEditingMenu(bool canPickImage = true);

// The leading tooltip of a picker row and its buttons.
QString pickerTooltip(QVTableMenuItem::PickerKind kind);
QList<QVTablePickerButton> pickerButtons(QVTableMenuItem::PickerKind kind, const QColor& ink, int columnAlign);

// The number after a palette prefix, when it parses and lies in 0..last.
std::optional<int> prefixedIndex(const QString& id, const QString& prefix, int last);

}  // namespace table_menus
