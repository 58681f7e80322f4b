import QtQuick
import QtQuick.Shapes
import Tessik

// A gradient chip's fill: a shape rather than a shader effect, so it also
// paints on the software renderer. Loaded only by chips with a gradient.
Shape {
    id: fill
    // Set by the chip's loader, which is the parent.
    readonly property QVTagChip chip: parent.chip
    readonly property TagChipModel chipModel: chip.model
    readonly property real r: Math.min(fill.chip.cornerRadius, width / 2, height / 2)
    Component { id: stopComponent; GradientStop {} }
    function stopsFor(target) {
        const colors = fill.chipModel.gradientColors
        const made = []
        for (let i = 0; i < colors.length; ++i) {
            const position = colors.length > 1 ? i / (colors.length - 1) : 0
            made.push(stopComponent.createObject(target, { position: position, color: colors[i] }))
        }
        return made
    }
    function rebuild() {
        linear.stops = stopsFor(linear)
        radial.stops = stopsFor(radial)
    }
    Component.onCompleted: rebuild()
    Connections { target: fill.chipModel; function onAppearanceChanged() { fill.rebuild() } }
    LinearGradient {
        id: linear
        x1: (fill.chipModel.gradientBegin.x + 1) / 2 * fill.width
        y1: (fill.chipModel.gradientBegin.y + 1) / 2 * fill.height
        x2: (fill.chipModel.gradientEnd.x + 1) / 2 * fill.width
        y2: (fill.chipModel.gradientEnd.y + 1) / 2 * fill.height
    }
    RadialGradient {
        id: radial
        centerX: fill.width / 2; centerY: fill.height / 2
        focalX: centerX; focalY: centerY
        centerRadius: Math.max(fill.width, fill.height) / 2
    }
    ShapePath {
        strokeWidth: -1
        strokeColor: "transparent"
        fillGradient: fill.chipModel.gradientRadial ? radial : linear
        startX: fill.r; startY: 0
        PathLine { x: fill.width - fill.r; y: 0 }
        PathArc { x: fill.width; y: fill.r; radiusX: fill.r; radiusY: fill.r }
        PathLine { x: fill.width; y: fill.height - fill.r }
        PathArc { x: fill.width - fill.r; y: fill.height; radiusX: fill.r; radiusY: fill.r }
        PathLine { x: fill.r; y: fill.height }
        PathArc { x: 0; y: fill.height - fill.r; radiusX: fill.r; radiusY: fill.r }
        PathLine { x: 0; y: fill.r }
        PathArc { x: fill.r; y: 0; radiusX: fill.r; radiusY: fill.r }
    }
}
