import QtQuick
import QtQuick.Controls.Basic as Basic
import Tessik

// Over the decoration layer: the selected decoration's toolbar and its one
// open side panel (opacity, colour, stamp), the sticky note's text in place,
// and the catalogue picker. Everything it changes goes through the layer,
// which reports to the pane; taps on it never count as taps outside.
Item {
    id: overlay
    property DecorationLayerItem layerItem: null
    // The pane's decorations part (the catalogue and its additions).
    property QtObject decorations: null
    property bool chinese: false
    // A drawing's decorations are free in its canvas: no anchoring there.
    property bool canAnchor: true
    property string panel: ""
    readonly property var info: layerItem ? layerItem.selectionInfo : ({})
    readonly property string selectedId: info.id !== undefined ? info.id : ""
    readonly property color ink: layerItem ? layerItem.inkColor : "#1B1C18"
    readonly property color paper: layerItem && layerItem.paperColorHex !== "" ? layerItem.paperColorHex : "#FFFFFF"
    function t(en, zh) { return chinese ? zh : en }
    function inkAt(a) { return Qt.rgba(ink.r, ink.g, ink.b, a) }
    function toggle(name) { panel = panel === name ? "" : name }

    // Another decoration gets a fresh toolbar with no panel open.
    onSelectedIdChanged: panel = ""
    onPanelChanged: if (layerItem) layerItem.setTextOverlayActive(panel === "stamp" || panel === "photo" || layerItem.editing)

    component Surface: Rectangle {
        radius: 8
        color: Qt.rgba(overlay.paper.r, overlay.paper.g, overlay.paper.b, 0.96)
        border.color: overlay.inkAt(0.14)
        border.width: 1
        // A press on the surface itself is the toolbar's, not the page's.
        MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons; onWheel: (w) => w.accepted = true }
    }

    component BarButton: Rectangle {
        id: button
        property string icon: ""
        property string label: ""
        property bool active: false
        signal activated(bool shift)
        width: 36
        height: 36
        radius: 8
        color: area.pressed ? overlay.inkAt(0.18) : (active ? overlay.inkAt(0.08) : (area.containsMouse ? overlay.inkAt(0.05) : "transparent"))
        MaterialIcon { anchors.centerIn: parent; name: button.icon; size: 18; color: overlay.ink }
        MouseArea {
            id: area
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: (m) => button.activated((m.modifiers & Qt.ShiftModifier) !== 0)
        }
        ToolTipText { y: button.height + 6; waitMs: 500; shown: area.containsMouse; text: button.label }
    }

    component Chip: Rectangle {
        id: chip
        property string label: ""
        property bool selected: false
        property bool disabled: false
        property string tip: ""
        signal picked()
        height: 30
        width: Math.max(30, chipText.implicitWidth + 16)
        radius: 6
        color: selected ? overlay.inkAt(0.1) : "transparent"
        border.color: overlay.inkAt(disabled ? 0.1 : (selected ? 0.55 : 0.16))
        border.width: selected ? 1.4 : 1
        Text {
            id: chipText
            anchors.centerIn: parent
            text: chip.label
            color: overlay.inkAt(chip.disabled ? 0.3 : (chip.selected ? 0.95 : 0.62))
            font.pixelSize: 12
            font.bold: chip.selected
        }
        MouseArea {
            id: chipArea
            anchors.fill: parent
            hoverEnabled: true
            enabled: !chip.disabled
            cursorShape: chip.disabled ? Qt.ArrowCursor : Qt.PointingHandCursor
            onClicked: chip.picked()
        }
        ToolTipText { y: chip.height + 4; waitMs: 500; shown: chipArea.containsMouse && chip.tip !== ""; text: chip.tip }
    }

    // ---- The bar -----------------------------------------------------------
    Surface {
        id: bar
        objectName: "decorationToolbar"
        visible: overlay.layerItem !== null && overlay.layerItem.hasSelection
        x: overlay.layerItem ? overlay.layerItem.toolbarPos.x : 0
        y: overlay.layerItem ? overlay.layerItem.toolbarPos.y : 0
        width: row.implicitWidth + 16
        height: 48
        Row {
            id: row
            x: 8
            y: 6
            BarButton {
                objectName: "decorationEdit"
                visible: overlay.info.canEdit === true
                icon: "edit"
                label: overlay.t("Edit", "编辑")
                active: overlay.panel === "stamp" || overlay.panel === "photo"
                onActivated: {
                    if (overlay.info.isStamp) overlay.toggle("stamp")
                    else if (overlay.info.isUserSticker) overlay.toggle("photo")
                    else if (overlay.info.isSticky) overlay.layerItem.editSelected()
                }
            }
            Item { width: 8; height: 1; visible: overlay.info.canEdit === true }
            BarButton {
                objectName: "decorationColor"
                visible: overlay.info.showColor === true
                icon: overlay.info.colorIsFilter ? "filter_b_and_w" : "palette"
                label: overlay.info.colorIsFilter ? overlay.t("Filter", "滤镜") : overlay.t("Color", "颜色")
                active: overlay.panel === "color"
                onActivated: overlay.toggle("color")
            }
            Item { width: 8; height: 1; visible: overlay.info.showColor === true }
            BarButton {
                objectName: "decorationOpacity"
                icon: "opacity"
                label: overlay.t("Opacity", "透明度")
                active: overlay.panel === "opacity"
                onActivated: overlay.toggle("opacity")
            }
            Item { width: 8; height: 1; visible: overlay.canAnchor }
            BarButton {
                objectName: "decorationAnchor"
                visible: overlay.canAnchor
                icon: "push_pin"
                label: overlay.info.anchored ? overlay.t("Anchor to text", "跟随文本") : overlay.t("Float on page", "浮动")
                active: overlay.info.anchored === true
                onActivated: overlay.layerItem.toggleAnchor()
            }
            Item { width: 8; height: 1 }
            BarButton {
                objectName: "decorationForward"
                icon: "flip_to_front"
                label: overlay.t("Bring forward (Shift = to front)", "上移一层（Shift = 置顶）")
                onActivated: (shift) => overlay.layerItem.bringForward(shift)
            }
            Item { width: 8; height: 1 }
            BarButton {
                objectName: "decorationBackward"
                icon: "flip_to_back"
                label: overlay.t("Send backward (Shift = to back)", "下移一层（Shift = 置底）")
                onActivated: (shift) => overlay.layerItem.sendBackward(shift)
            }
            Item { width: 20; height: 1 }
            BarButton {
                objectName: "decorationDelete"
                icon: "delete_outline"
                label: overlay.t("Delete", "删除")
                onActivated: overlay.layerItem.deleteSelected()
            }
        }
    }

    // ---- Opacity -------------------------------------------------------------
    Surface {
        id: opacityPanel
        objectName: "decorationOpacityPanel"
        visible: bar.visible && overlay.panel === "opacity"
        width: 200
        height: 40
        readonly property point at: visible ? overlay.layerItem.panelPos(width, height) : Qt.point(0, 0)
        x: at.x
        y: at.y
        Row {
            anchors.verticalCenter: parent.verticalCenter
            x: 10
            spacing: 6
            MaterialIcon { name: "opacity"; size: 14; color: overlay.inkAt(0.55); anchors.verticalCenter: parent.verticalCenter }
            Basic.Slider {
                id: slider
                objectName: "decorationOpacitySlider"
                width: 120
                from: 0.15
                to: 1.0
                value: overlay.info.opacity !== undefined ? overlay.info.opacity : 1
                onMoved: overlay.layerItem.setOpacity(value, false)
                onPressedChanged: if (!pressed) overlay.layerItem.setOpacity(value, true)
            }
            Text {
                objectName: "decorationOpacityLabel"
                width: 36
                horizontalAlignment: Text.AlignRight
                anchors.verticalCenter: parent.verticalCenter
                text: Math.round(slider.value * 100) + "%"
                color: overlay.inkAt(0.75)
                font.pixelSize: 11
                MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: overlay.layerItem.setOpacity(1.0, true) }
            }
        }
    }

    // ---- Colour -------------------------------------------------------------
    Surface {
        id: colorPanel
        objectName: "decorationColorPanel"
        visible: bar.visible && overlay.panel === "color"
        property int purpose: overlay.info.purpose !== undefined ? overlay.info.purpose : 0
        readonly property bool sticky: overlay.info.isSticky === true
        onVisibleChanged: if (visible) purpose = overlay.info.purpose !== undefined ? overlay.info.purpose : 0
        width: 240
        height: sticky ? 290 : 244
        readonly property point at: visible ? overlay.layerItem.panelPos(width, height) : Qt.point(0, 0)
        x: at.x
        y: at.y
        Column {
            x: 12
            y: 10
            spacing: 8
            Row {
                spacing: 6
                MaterialIcon { name: "palette"; size: 16; color: overlay.inkAt(0.8) }
                Text { text: overlay.t("Decoration color", "装饰颜色"); color: overlay.ink; font.pixelSize: 13 }
            }
            Row {
                visible: colorPanel.sticky
                spacing: 6
                Chip {
                    objectName: "decorationColorBackground"
                    label: overlay.t("Background", "背景")
                    selected: colorPanel.purpose === 1
                    onPicked: colorPanel.purpose = 1
                }
                Chip {
                    objectName: "decorationColorText"
                    label: overlay.t("Text", "文字")
                    selected: colorPanel.purpose === 2
                    onPicked: colorPanel.purpose = 2
                }
            }
            Flow {
                width: 216
                spacing: 6
                Repeater {
                    model: [""].concat(overlay.layerItem ? overlay.layerItem.paletteHexes() : [])
                    delegate: Rectangle {
                        required property string modelData
                        objectName: "decorationSwatch_" + (modelData === "" ? "none" : modelData.substring(1))
                        width: 32
                        height: 32
                        radius: 16
                        readonly property bool marked: overlay.layerItem !== null && overlay.info.id !== undefined
                                                       && overlay.layerItem.isMarkedColor(modelData, colorPanel.purpose)
                        color: modelData === "" ? "transparent" : modelData
                        border.width: marked ? 2 : 1
                        border.color: marked ? "#3F6837" : (modelData === "" ? overlay.inkAt(0.3) : Qt.rgba(0, 0, 0, 0.12))
                        Rectangle {
                            visible: parent.modelData === ""
                            anchors.centerIn: parent
                            width: 1.5
                            height: 26
                            rotation: 45
                            color: overlay.inkAt(0.6)
                        }
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: {
                                overlay.layerItem.pickColor(parent.modelData, colorPanel.purpose)
                                overlay.panel = ""
                            }
                        }
                    }
                }
            }
        }
    }

    // ---- Stamp --------------------------------------------------------------
    Loader {
        id: stampLoader
        active: bar.visible && overlay.panel === "stamp" && overlay.info.isStamp === true
        sourceComponent: stampComponent
    }
    Component {
        id: stampComponent
        Surface {
            id: stamp
            objectName: "decorationStampPanel"
            width: 268
            height: 322
            readonly property point at: overlay.layerItem.panelPos(width, height)
            x: at.x
            y: at.y
            property string shape: overlay.info.stamp_shape !== undefined ? overlay.info.stamp_shape : "circle"
            property string font: overlay.info.stamp_font !== undefined ? overlay.info.stamp_font : "condensed"
            property string pos: overlay.info.stamp_text_pos !== undefined ? overlay.info.stamp_text_pos : (shape === "circle" ? "arc" : "center")
            property string ink: overlay.info.stamp_ink !== undefined ? overlay.info.stamp_ink : "relief"
            property string committedText: overlay.info.text !== undefined ? overlay.info.text : ""
            property bool cancelled: false
            // Read once: the panel's own commits coming back change nothing here.
            Component.onCompleted: {
                shape = shape; font = font; pos = pos; ink = ink; committedText = committedText
                field.text = committedText
                field.forceActiveFocus()
                field.cursorPosition = field.text.length
            }
            Component.onDestruction: flushText()
            function flushText() {
                if (cancelled || field.text === committedText) return
                committedText = field.text
                overlay.layerItem.stampCommit({ "text": field.text })
            }
            function pick(key, value) {
                if (stamp[key] === value) return
                stamp[key] = value
                var preview = {}
                preview[key] = value
                overlay.layerItem.stampPreview(preview)
                committedText = field.text
                var values = { "text": field.text }
                values[key] = value
                overlay.layerItem.stampCommit(values)
            }
            // Escape drops what was typed since the last commit.
            function cancel() {
                if (cancelled) return
                cancelled = true
                overlay.layerItem.clearStampPreview()
                overlay.panel = ""
            }
            Keys.onEscapePressed: cancel()
            Column {
                x: 14
                y: 12
                width: 240
                spacing: 6
                Basic.TextField {
                    id: field
                    objectName: "decorationStampText"
                    width: parent.width
                    maximumLength: 24
                    placeholderText: overlay.t("Stamp text", "印章文字")
                    inputMethodHints: Qt.ImhUppercaseOnly
                    font.bold: true
                    font.pixelSize: 14
                    color: overlay.ink
                    onTextEdited: if (!stamp.cancelled) overlay.layerItem.stampPreview({ "text": text })
                    onAccepted: stamp.flushText()
                    onActiveFocusChanged: if (!activeFocus) stamp.flushText()
                    Keys.onEscapePressed: stamp.cancel()
                }
                Text { text: overlay.t("Shape", "形状"); color: overlay.inkAt(0.5); font.pixelSize: 11 }
                Flow {
                    width: parent.width
                    spacing: 6
                    Repeater {
                        model: [["circle", "Circle", "圆形"], ["oval", "Oval", "椭圆"], ["rounded_rect", "Rounded", "圆角"],
                                ["hexagon", "Hexagon", "六边形"], ["shield", "Shield", "盾形"], ["starburst", "Seal", "封缄"],
                                ["square", "Square", "方形"], ["none", "No frame", "无边框"]]
                        delegate: Chip {
                            required property var modelData
                            objectName: "decorationStampShape_" + modelData[0]
                            label: overlay.t(modelData[1], modelData[2])
                            tip: label
                            selected: stamp.shape === modelData[0]
                            onPicked: stamp.pick("shape", modelData[0])
                        }
                    }
                }
                Text { text: overlay.t("Font", "字体"); color: overlay.inkAt(0.5); font.pixelSize: 11 }
                Row {
                    spacing: 6
                    Repeater {
                        model: [["condensed", "Bold", "粗体"], ["serif", "Serif", "衬线"], ["mono", "Type", "打字"]]
                        delegate: Chip {
                            required property var modelData
                            objectName: "decorationStampFont_" + modelData[0]
                            label: overlay.t(modelData[1], modelData[2])
                            tip: label
                            selected: stamp.font === modelData[0]
                            onPicked: stamp.pick("font", modelData[0])
                        }
                    }
                }
                Text { text: overlay.t("Text position", "文字位置"); color: overlay.inkAt(0.5); font.pixelSize: 11 }
                Row {
                    spacing: 6
                    Chip {
                        objectName: "decorationStampPos_center"
                        label: overlay.t("Centered", "居中")
                        selected: stamp.shape !== "circle" || stamp.pos === "center"
                        onPicked: stamp.pick("pos", "center")
                    }
                    Chip {
                        objectName: "decorationStampPos_arc"
                        label: overlay.t("Along the edge", "沿边缘")
                        disabled: stamp.shape !== "circle"
                        tip: disabled ? overlay.t("Along the edge fits a circle only", "沿边缘仅适用于圆形") : label
                        selected: stamp.shape === "circle" && stamp.pos === "arc"
                        onPicked: stamp.pick("pos", "arc")
                    }
                }
                Text { text: overlay.t("Seal style", "印文"); color: overlay.inkAt(0.5); font.pixelSize: 11 }
                Row {
                    spacing: 6
                    Chip {
                        objectName: "decorationStampInk_relief"
                        label: overlay.t("Red on white", "朱文（阳）")
                        selected: stamp.ink === "relief"
                        onPicked: stamp.pick("ink", "relief")
                    }
                    Chip {
                        objectName: "decorationStampInk_intaglio"
                        label: overlay.t("White on red", "白文（阴）")
                        selected: stamp.ink === "intaglio"
                        onPicked: stamp.pick("ink", "intaglio")
                    }
                }
            }
        }
    }


    // ---- The photo of a user sticker ------------------------------------------
    Loader {
        active: bar.visible && overlay.panel === "photo" && overlay.info.isUserSticker === true
        sourceComponent: photoComponent
    }
    Component {
        id: photoComponent
        Surface {
            id: photo
            objectName: "decorationPhotoPanel"
            width: 268
            height: 286
            readonly property point at: overlay.layerItem.panelPos(width, height)
            x: at.x
            y: at.y
            property bool frameOn: overlay.info.frameOn === true
            property string filter: overlay.info.filter !== undefined ? overlay.info.filter : "none"
            property string committedCaption: overlay.info.text !== undefined ? overlay.info.text : ""
            property bool closed: false
            // Read once: the panel's own commits coming back change nothing here.
            Component.onCompleted: {
                frameOn = frameOn; filter = filter; committedCaption = committedCaption
                caption.text = committedCaption
                if (frameOn) {
                    caption.forceActiveFocus()
                    caption.cursorPosition = caption.text.length
                } else {
                    forceActiveFocus()
                }
            }
            Component.onDestruction: flushCaption()
            function flushCaption() {
                if (closed || caption.text === committedCaption) return
                committedCaption = caption.text
                overlay.layerItem.photoCommit({ "caption": caption.text })
            }
            function pick(key, value) {
                if (photo[key] === value) return
                photo[key] = value
                var preview = {}
                preview[key] = value
                overlay.layerItem.photoPreview(preview)
                committedCaption = caption.text
                var values = { "caption": caption.text }
                values[key] = value
                overlay.layerItem.photoCommit(values)
            }
            function cancel() {
                if (closed) return
                closed = true
                overlay.layerItem.clearPhotoPreview()
                overlay.panel = ""
            }
            Keys.onEscapePressed: cancel()
            Column {
                x: 14
                y: 12
                width: 240
                spacing: 6
                Text { text: overlay.t("Photo effect", "照片效果"); color: overlay.inkAt(0.5); font.pixelSize: 11; font.weight: Font.DemiBold }
                Flow {
                    width: parent.width
                    spacing: 6
                    Repeater {
                        model: [["none", "Original", "原图"], ["mono", "B&W", "黑白"], ["sepia", "Vintage", "怀旧"],
                                ["fade", "Faded", "褪色"], ["cool", "Cool", "冷调"], ["warm", "Warm", "暖调"],
                                ["vivid", "Vivid", "鲜艳"], ["punch", "Punch", "高对比"], ["invert", "Invert", "负片"]]
                        delegate: Chip {
                            required property var modelData
                            objectName: "decorationPhotoFilter_" + modelData[0]
                            label: overlay.t(modelData[1], modelData[2])
                            tip: label
                            selected: photo.filter === modelData[0]
                            onPicked: photo.pick("filter", modelData[0])
                        }
                    }
                }
                Rectangle { width: parent.width; height: 1; color: overlay.inkAt(0.1) }
                Text { text: overlay.t("Photo frame", "照片相框"); color: overlay.inkAt(0.5); font.pixelSize: 11; font.weight: Font.DemiBold }
                Row {
                    spacing: 6
                    Chip {
                        objectName: "decorationPhotoFrame_on"
                        label: overlay.t("Instant photo", "即时相片")
                        selected: photo.frameOn
                        onPicked: photo.pick("frameOn", true)
                    }
                    Chip {
                        objectName: "decorationPhotoFrame_off"
                        label: overlay.t("No frame", "无相框")
                        selected: !photo.frameOn
                        onPicked: photo.pick("frameOn", false)
                    }
                }
                Basic.TextField {
                    id: caption
                    objectName: "decorationPhotoCaption"
                    visible: photo.frameOn
                    width: parent.width
                    maximumLength: 28
                    placeholderText: overlay.t("Add a caption…", "写句说明…")
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    color: overlay.ink
                    onTextEdited: if (!photo.closed) overlay.layerItem.photoPreview({ "caption": text })
                    onAccepted: photo.flushCaption()
                    onActiveFocusChanged: if (!activeFocus) photo.flushCaption()
                    Keys.onEscapePressed: photo.cancel()
                }
            }
        }
    }

    // ---- The sticky note's text in place -------------------------------------
    Loader {
        active: overlay.layerItem !== null && overlay.layerItem.editing
        sourceComponent: stickyComponent
    }
    Component {
        id: stickyComponent
        Rectangle {
            id: sticky
            objectName: "decorationStickyEditor"
            readonly property var info: overlay.layerItem.editingInfo
            readonly property real s: info.scale !== undefined ? info.scale : 1
            property bool finished: false
            x: overlay.layerItem.editingRect.x
            y: overlay.layerItem.editingRect.y
            width: 120 * s
            height: 120 * s
            radius: 4 * s
            color: info.bg !== undefined ? info.bg : "#FFEB3B"
            Basic.ScrollView {
                anchors.fill: parent
                anchors.margins: 12 * sticky.s
                Basic.TextArea {
                    id: area
                    objectName: "decorationStickyText"
                    padding: 0
                    background: null
                    wrapMode: TextEdit.Wrap
                    color: sticky.info.fg !== undefined ? sticky.info.fg : "#212121"
                    font.pixelSize: 14 * sticky.s
                    onTextChanged: overlay.layerItem.setEditingDraft(text)
                    Keys.onEscapePressed: {
                        if (sticky.finished) return
                        sticky.finished = true
                        overlay.layerItem.cancelEditing()
                    }
                    onActiveFocusChanged: {
                        if (activeFocus || sticky.finished) return
                        sticky.finished = true
                        // After the frame, and only while still shown.
                        Qt.callLater(function() { if (overlay.layerItem) overlay.layerItem.commitEditing() })
                    }
                }
            }
            Component.onCompleted: {
                area.text = info.text !== undefined ? info.text : ""
                area.forceActiveFocus()
                area.cursorPosition = area.text.length
                overlay.layerItem.setTextOverlayActive(true)
            }
            Component.onDestruction: if (overlay.layerItem) overlay.layerItem.setTextOverlayActive(overlay.panel === "stamp")
        }
    }
}
