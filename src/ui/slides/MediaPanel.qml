import QtQuick
import Tessik

// The current slide's picture: import one, pick one of the note's pictures,
// choose how it fits, remove it.
Rectangle {
    id: panel
    objectName: "slideMediaPanel"
    property SlidesPresentationScreenState screenState: null
    property var theme: ({})
    property var slide: ({})
    property bool chinese: false
    property string fontFamily: Qt.application.font.family
    property var names: []
    signal importRequested()
    signal picked(string name)
    signal removed()
    signal fitChosen(string fit)
    function t(en, zh) { return chinese ? zh : en }
    function tint(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }
    readonly property color fg: theme.foreground
    readonly property color accent: theme.accent
    readonly property color muted: theme.muted
    readonly property bool hasImage: slide.hasMedia === true

    height: content.height + 24
    color: Qt.tint(theme.background, tint(fg, 0.08))

    // Names are read once, when the panel is first shown.
    Component.onCompleted: if (screenState) screenState.listMedia()
    Connections {
        target: panel.screenState
        function onMediaListed(names) { panel.names = names }
    }

    Column {
        id: content
        x: 12
        y: 12
        width: parent.width - 24
        spacing: 10
        Row {
            visible: panel.slide.layout !== "cover" && panel.slide.layout !== "image_text"
            spacing: 6
            MaterialIcon { name: "info"; size: 14; color: panel.muted }
            Text {
                objectName: "slideMediaHint"
                text: panel.t("This layout doesn't show an image — switch to Cover or Image + text.",
                              "此版式不显示图片——切换到「封面」或「图文」。")
                font.family: panel.fontFamily
                font.pixelSize: 12
                color: panel.muted
            }
        }
        Flickable {
            width: parent.width
            height: Math.min(tiles.height, 152)
            contentHeight: tiles.height
            interactive: contentHeight > height
            clip: true
            Flow {
                id: tiles
                width: parent.width
                spacing: 8
                Rectangle {
                    objectName: "slideMediaImport"
                    width: 96
                    height: 64
                    radius: 6
                    color: "transparent"
                    border.width: 1
                    border.color: panel.tint(panel.fg, 0.25)
                    Column {
                        anchors.centerIn: parent
                        MaterialIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "add_photo_alternate"; size: 22; color: panel.tint(panel.fg, 0.7) }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: panel.t("Import", "导入")
                            font.family: panel.fontFamily
                            font.pixelSize: 11
                            color: panel.tint(panel.fg, 0.7)
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: panel.importRequested()
                    }
                }
                Repeater {
                    model: panel.names
                    delegate: Rectangle {
                        id: att
                        required property string modelData
                        required property int index
                        readonly property bool selected: modelData === panel.slide.mediaId
                        objectName: "slideMediaTile_" + index
                        width: 96
                        height: 64
                        radius: 6
                        clip: true
                        color: "transparent"
                        border.width: selected ? 2.5 : 1
                        border.color: selected ? panel.accent : panel.tint(panel.fg, 0.2)
                        SlideMediaFrame {
                            anchors.fill: parent
                            anchors.margins: att.border.width
                            screenState: panel.screenState
                            resourceId: att.modelData
                            fit: "cover"
                            muted: panel.muted
                            tile: true
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: panel.picked(att.modelData)
                        }
                    }
                }
            }
        }
        Row {
            visible: panel.hasImage
            width: parent.width
            spacing: 8
            Repeater {
                model: [{value: "contain", en: "Fit", zh: "适应"}, {value: "cover", en: "Fill", zh: "填满"}]
                delegate: Rectangle {
                    id: chip
                    required property var modelData
                    readonly property bool selected: panel.slide.mediaFit === modelData.value
                    objectName: "slideMediaFit_" + modelData.value
                    width: chipText.width + 24
                    height: 26
                    radius: 20
                    color: selected ? panel.tint(panel.accent, 0.14) : "transparent"
                    border.width: 1
                    border.color: selected ? panel.tint(panel.accent, 0.6) : panel.tint(panel.fg, 0.2)
                    Text {
                        id: chipText
                        anchors.centerIn: parent
                        text: panel.t(chip.modelData.en, chip.modelData.zh)
                        font.family: panel.fontFamily
                        font.pixelSize: 12
                        color: chip.selected ? panel.accent : panel.tint(panel.fg, 0.75)
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: panel.fitChosen(chip.modelData.value)
                    }
                }
            }
            Item { width: Math.max(0, parent.width - 320); height: 1 }
            Item {
                objectName: "slideMediaRemove"
                width: removeRow.width + 12
                height: 26
                Row {
                    id: removeRow
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4
                    MaterialIcon { name: "delete"; size: 18; color: "#D9534F" }
                    Text {
                        text: panel.t("Remove", "移除")
                        font.family: panel.fontFamily
                        font.pixelSize: 13
                        color: "#D9534F"
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: panel.removed()
                }
            }
        }
    }
}
