#pragma once
// The enumerations of handwriting: entity kinds with their blob tags, tools
// with their one-byte codes, nibs and pen families. Declared order matters
// where a code or an index is derived from it.
#include <QtCore/QString>
#include <QtCore/QtGlobal>

#include <optional>

enum class InkEntityKind { stroke, shapeFill, shapeRect, shapeEllipse, shapeLine, shapeArrow, textBox, bezierStroke };

// Every kind in declared order (the decoder searches them so).
inline constexpr InkEntityKind kInkEntityKinds[] = {
    InkEntityKind::stroke,    InkEntityKind::shapeFill,  InkEntityKind::shapeRect, InkEntityKind::shapeEllipse,
    InkEntityKind::shapeLine, InkEntityKind::shapeArrow, InkEntityKind::textBox,   InkEntityKind::bezierStroke};

// The kind tag of the blob: stroke 0, shape fill 1, text box 3; the reserved
// kinds have codes of their own that no blob body exists for.
quint8 inkEntityKindCode(InkEntityKind kind);
// "InkEntityKind.stroke", "InkEntityKind.shapeFill", ...
QString inkEntityKindName(InkEntityKind kind);

enum class InkTool { pen, highlighter, eraserVector, eraserPixel, pencil, marker, select, fill, text, sticker };

enum class InkNib { round };

enum class InkPenFamily { pencils, markers, fineTip, highlighters };

// A tool's byte in the blob and back. Only the first six tools are stored;
// the others exist in the interface alone.
struct InkToolCode {
    // StateError "InkTool.select is a UI-only tool and must not be serialized."
    // (and likewise for fill, text and sticker).
    static int code(InkTool tool);
    // ArgumentError "Unknown InkTool code: " + the code, outside 0..5.
    static InkTool fromCode(int code);
};

// "pen", "highlighter", ..., as in "InkTool.select".
QString inkToolName(InkTool tool);
