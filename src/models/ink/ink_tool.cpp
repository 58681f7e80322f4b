#include "models/ink/ink_tool.h"

#include "utils/errors.h"

quint8 inkEntityKindCode(InkEntityKind kind) {
    switch (kind) {
        case InkEntityKind::stroke: return 0;
        case InkEntityKind::shapeFill: return 1;
        case InkEntityKind::textBox: return 3;
        // Reserved: distinct from the three stored kinds and from each other.
        case InkEntityKind::shapeRect: return 2;
        case InkEntityKind::shapeEllipse: return 4;
        case InkEntityKind::shapeLine: return 5;
        case InkEntityKind::shapeArrow: return 6;
        case InkEntityKind::bezierStroke: return 7;
    }
    return 0xFF;
}

QString inkEntityKindName(InkEntityKind kind) {
    const char* name = "stroke";
    switch (kind) {
        case InkEntityKind::stroke: name = "stroke"; break;
        case InkEntityKind::shapeFill: name = "shapeFill"; break;
        case InkEntityKind::shapeRect: name = "shapeRect"; break;
        case InkEntityKind::shapeEllipse: name = "shapeEllipse"; break;
        case InkEntityKind::shapeLine: name = "shapeLine"; break;
        case InkEntityKind::shapeArrow: name = "shapeArrow"; break;
        case InkEntityKind::textBox: name = "textBox"; break;
        case InkEntityKind::bezierStroke: name = "bezierStroke"; break;
    }
    return QStringLiteral("InkEntityKind.") + QLatin1String(name);
}

QString inkToolName(InkTool tool) {
    switch (tool) {
        case InkTool::pen: return QStringLiteral("pen");
        case InkTool::highlighter: return QStringLiteral("highlighter");
        case InkTool::eraserVector: return QStringLiteral("eraserVector");
        case InkTool::eraserPixel: return QStringLiteral("eraserPixel");
        case InkTool::pencil: return QStringLiteral("pencil");
        case InkTool::marker: return QStringLiteral("marker");
        case InkTool::select: return QStringLiteral("select");
        case InkTool::fill: return QStringLiteral("fill");
        case InkTool::text: return QStringLiteral("text");
        case InkTool::sticker: return QStringLiteral("sticker");
    }
    return QStringLiteral("pen");
}

int InkToolCode::code(InkTool tool) {
    switch (tool) {
        case InkTool::pen:
        case InkTool::highlighter:
        case InkTool::eraserVector:
        case InkTool::eraserPixel:
        case InkTool::pencil:
        case InkTool::marker: return static_cast<int>(tool);
        case InkTool::select:
        case InkTool::fill:
        case InkTool::text:
        case InkTool::sticker: break;
    }
    throw StateError(QStringLiteral("InkTool.%1 is a UI-only tool and must not be serialized.").arg(inkToolName(tool)),
                     {}, QStringLiteral("ink_tool_not_serializable"));
}

InkTool InkToolCode::fromCode(int code) {
    if (code < 0 || code > static_cast<int>(InkTool::marker)) {
        throw ArgumentError(QStringLiteral("Unknown InkTool code: %1").arg(code), {},
                            QStringLiteral("ink_tool_unknown_code"));
    }
    return static_cast<InkTool>(code);
}
