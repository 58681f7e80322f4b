import QtQuick
import QtQuick.Controls.Basic
import Tessik

// The note on its paper, one page at a time, with the paper, orientation and
// margins beside it (below 600 px in a tab of their own), and the ways to a
// printer or a PDF.
DialogFrame {
    id: view
    required property PrintPreviewDialog dialog
    readonly property DialogTheme theme: dialog.theme
    readonly property bool wideForm: dialog.wide
    readonly property color ink: theme.onSurface
    function fade(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }
    objectName: "printPreviewDialog"
    controller: dialog
    maxContentWidth: 852
    maxPanelHeight: 750
    radius: 16
    narrowForm: "fullscreen"
    panelOffsetX: wideForm ? dialog.dragX : 0
    panelOffsetY: wideForm ? dialog.dragY : 0

    title: Item {
        width: parent ? parent.width : 300
        height: 36
        DialogTitleRow {
            id: heading
            width: parent.width - 40
            theme: view.theme
            iconName: "print"
            title: view.dialog.texts.heading + " · " + view.dialog.title
        }
        // The header moves the dialog on wide windows.
        MouseArea {
            objectName: "printHeaderDrag"
            anchors.fill: heading
            enabled: view.wideForm
            cursorShape: view.wideForm ? Qt.SizeAllCursor : Qt.ArrowCursor
            property point last
            onPressed: mouse => last = mapToItem(null, mouse.x, mouse.y)
            onPositionChanged: mouse => {
                const p = mapToItem(null, mouse.x, mouse.y)
                view.dialog.dragBy(p.x - last.x, p.y - last.y)
                last = p
            }
        }
        AbstractButton {
            objectName: "printHeaderClose"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 32
            height: 32
            Accessible.name: view.dialog.texts.close
            onClicked: view.dialog.close()
            background: Rectangle { radius: 16; color: parent.hovered ? view.fade(view.ink, 0.08) : "transparent" }
            contentItem: MaterialIcon { name: "close"; size: 18; color: view.ink }
        }
    }

    // The sheet and the page navigation.
    Component {
        id: previewArea
        Column {
            spacing: 8
            Item {
                id: sheetBox
                width: parent.width
                height: Math.min(520, Math.max(200, view.dialog.windowHeight - 330))
                readonly property real sheetW: Math.min(width - 32, (height - 16) * view.dialog.sheetAspect)
                Rectangle {
                    anchors.fill: pageView
                    anchors.margins: -1
                    color: "transparent"
                    border.width: 1
                    border.color: view.fade(view.ink, 0.15)
                }
                PreviewImageItem {
                    id: pageView
                    objectName: "printPageImage"
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 8
                    width: sheetBox.sheetW
                    height: width / Math.max(0.1, view.dialog.sheetAspect)
                    image: view.dialog.pageImage
                    opacity: view.dialog.generating ? 0.35 : 1
                }
                BusyIndicator {
                    objectName: "printGenerating"
                    anchors.centerIn: pageView
                    running: view.dialog.generating
                    visible: running
                }
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 12
                DialogButton {
                    objectName: "printPreviousPage"
                    visible: view.dialog.pageCount > 1
                    theme: view.theme
                    kind: "text"
                    text: view.dialog.texts.previous
                    enabled: view.dialog.page > 0
                    onClicked: view.dialog.previousPage()
                }
                Label {
                    objectName: "printPageText"
                    anchors.verticalCenter: parent.verticalCenter
                    text: view.dialog.pageText
                    color: view.ink
                    font.pixelSize: 13
                }
                DialogButton {
                    objectName: "printNextPage"
                    visible: view.dialog.pageCount > 1
                    theme: view.theme
                    kind: "text"
                    text: view.dialog.texts.next
                    enabled: view.dialog.page + 1 < view.dialog.pageCount
                    onClicked: view.dialog.nextPage()
                }
            }
            Label {
                objectName: "printStatus"
                visible: text.length > 0
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: view.dialog.status
                color: view.theme.error
                font.pixelSize: 13
            }
        }
    }

    component PrintTab: TabButton {
        id: tabButton
        property string iconName
        height: 40
        contentItem: Row {
            spacing: 6
            MaterialIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: tabButton.iconName
                size: 16
                color: tabButton.checked ? view.theme.primary : view.fade(view.ink, 0.6)
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: tabButton.text
                color: tabButton.checked ? view.theme.primary : view.fade(view.ink, 0.7)
                font.pixelSize: 13
                font.weight: tabButton.checked ? Font.DemiBold : Font.Normal
            }
        }
        background: Rectangle {
            color: "transparent"
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: tabButton.checked ? 2 : 1
                color: tabButton.checked ? view.theme.primary : view.fade(view.ink, 0.12)
            }
        }
    }

    component SectionTitle: Label {
        color: view.fade(view.ink, 0.6)
        font.pixelSize: 12
        font.weight: Font.DemiBold
    }

    component SwitchRow: Item {
        id: switchRow
        property string label
        property bool checked
        property string switchName
        signal toggled(bool on)
        width: parent ? parent.width : 200
        height: 36
        Label {
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - sw.width - 4
            text: switchRow.label
            color: view.ink
            font.pixelSize: 13
            elide: Text.ElideRight
        }
        MouseArea { anchors.fill: parent; onClicked: switchRow.toggled(!switchRow.checked) }
        Switch {
            id: sw
            objectName: switchRow.switchName
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            checked: switchRow.checked
            enabled: !view.dialog.generating
            onToggled: switchRow.toggled(checked)
        }
    }

    // Paper, orientation, margins and the switches.
    Component {
        id: settingsPanel
        Column {
            spacing: 8
            SectionTitle { text: view.dialog.texts.paperSize }
            Repeater {
                model: view.dialog.paperRows
                delegate: AbstractButton {
                    required property var modelData
                    required property int index
                    objectName: "printPaper_" + index
                    width: parent.width
                    height: 40
                    Accessible.name: modelData.label
                    onClicked: view.dialog.choosePaper(index)
                    background: Rectangle { radius: 8; color: parent.hovered ? view.fade(view.ink, 0.05) : "transparent" }
                    contentItem: Row {
                        spacing: 8
                        MaterialIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: modelData.selected ? "radio_button_checked" : "radio_button_unchecked"
                            size: 18
                            color: modelData.selected ? view.theme.primary : view.fade(view.ink, 0.5)
                        }
                        Column {
                            anchors.verticalCenter: parent.verticalCenter
                            Label {
                                text: modelData.label
                                color: view.ink
                                font.pixelSize: 13
                                font.weight: modelData.selected ? Font.DemiBold : Font.Normal
                            }
                            Label { text: modelData.dims; color: view.fade(view.ink, 0.55); font.pixelSize: 10 }
                        }
                    }
                }
            }
            Item { width: 1; height: 12 }
            SectionTitle { text: view.dialog.texts.orientation }
            Row {
                width: parent.width
                spacing: 8
                Repeater {
                    model: view.dialog.orientationTiles
                    delegate: AbstractButton {
                        required property var modelData
                        required property int index
                        objectName: "printOrientation_" + index
                        width: (parent.width - 8) / 2
                        height: 64
                        Accessible.name: modelData.label
                        onClicked: view.dialog.chooseOrientation(index)
                        background: Rectangle {
                            radius: 8
                            color: modelData.selected ? view.fade(view.theme.primary, 0.1) : "transparent"
                            border.width: modelData.selected ? 2 : 1
                            border.color: modelData.selected ? view.theme.primary : view.fade(view.ink, 0.25)
                        }
                        contentItem: Column {
                            spacing: 4
                            MaterialIcon {
                                anchors.horizontalCenter: parent.horizontalCenter
                                name: index === 0 ? "crop_portrait" : "crop_landscape"
                                size: 22
                                color: view.ink
                            }
                            Label {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: modelData.label
                                color: view.ink
                                font.pixelSize: 12
                                font.weight: modelData.selected ? Font.DemiBold : Font.Normal
                            }
                        }
                    }
                }
            }
            Item { width: 1; height: 12 }
            SectionTitle { text: view.dialog.texts.margins }
            MarginPresetChips {
                width: parent.width
                margins: view.dialog.margins
                editorMargins: view.dialog.openingMargins
                allowCustom: false
                textColor: view.ink
                accentColor: view.theme.primary
                onMarginsChosen: m => view.dialog.chooseMargins(m)
            }
            Item { width: 1; height: 12 }
            SwitchRow {
                label: view.dialog.texts.asEditor
                switchName: "printAsEditor"
                checked: view.dialog.asEditor
                onToggled: on => view.dialog.asEditor = on
            }
            SwitchRow {
                visible: view.dialog.hasPageInk
                label: view.dialog.texts.includeHandwriting
                switchName: "printIncludeHandwriting"
                checked: view.dialog.includeHandwriting
                onToggled: on => view.dialog.includeHandwriting = on
            }
        }
    }

    // Wide: the sheet with the settings beside it.
    Row {
        visible: view.wideForm
        width: parent.width
        spacing: 16
        Loader {
            active: view.wideForm
            width: parent.width - 233
            sourceComponent: previewArea
        }
        Rectangle { width: 1; height: Math.max(200, settingsBeside.height); color: view.fade(view.ink, 0.1) }
        Loader {
            id: settingsBeside
            active: view.wideForm
            width: 200
            sourceComponent: settingsPanel
        }
    }

    // Narrow: the sheet and the settings in two tabs.
    Column {
        visible: !view.wideForm
        width: parent.width
        spacing: 12
        TabBar {
            id: tabs
            objectName: "printTabs"
            width: parent.width
            background: Rectangle { color: "transparent" }
            PrintTab { objectName: "printTabPreview"; text: view.dialog.texts.previewTab; iconName: "print" }
            PrintTab { objectName: "printTabSettings"; text: view.dialog.texts.settingsTab; iconName: "settings" }
        }
        Loader {
            active: !view.wideForm && tabs.currentIndex === 0
            visible: active
            width: parent.width
            sourceComponent: previewArea
        }
        Loader {
            active: !view.wideForm && tabs.currentIndex === 1
            visible: active
            width: parent.width
            sourceComponent: settingsPanel
        }
    }

    actions: Row {
        anchors.right: parent.right
        spacing: 8
        // Only where the system has a printer to send the pages to.
        ComboBox {
            id: printerBox
            objectName: "printPrinter"
            visible: view.dialog.printers.length > 1
            width: 180
            height: 36
            model: view.dialog.printers
            currentIndex: view.dialog.printerIndex
            onActivated: index => view.dialog.printerIndex = index
            Accessible.name: view.dialog.texts.printer
            background: Rectangle { radius: 12; color: view.fade(view.ink, 0.05) }
            contentItem: Text {
                leftPadding: 12
                text: printerBox.displayText
                font.pixelSize: 13
                color: view.ink
                elide: Text.ElideRight
                verticalAlignment: Text.AlignVCenter
            }
        }
        DialogButton {
            objectName: "printClose"
            theme: view.theme
            kind: "text"
            text: view.dialog.texts.cancel
            onClicked: view.dialog.close()
        }
        DialogButton {
            objectName: "printSavePdf"
            theme: view.theme
            kind: "filled"
            text: view.dialog.texts.savePdf
            enabled: view.dialog.ready && !view.dialog.generating && !view.dialog.saving
            onClicked: view.dialog.saveAsPdf()
        }
        DialogButton {
            objectName: "printSend"
            visible: view.dialog.printers.length > 0
            theme: view.theme
            kind: "filled"
            text: view.dialog.printers.length === 1 ? view.dialog.texts.print + " · " + view.dialog.printers[0]
                                                    : view.dialog.texts.print
            enabled: view.dialog.ready && !view.dialog.generating && !view.dialog.saving
            onClicked: view.dialog.print()
        }
    }
}
