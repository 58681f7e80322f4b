import QtQuick
import QtQuick.Controls.Basic
import Tessik

// The export panel: summary, the registered formats as chips, the chosen
// format's options and Export. It only draws its controller's view.
DialogFrame {
    id: view
    required property ExportPanelDialog dialog
    readonly property DialogTheme theme: dialog.theme
    readonly property var t: dialog.texts
    readonly property var v: dialog.view
    objectName: "exportPanel"
    controller: dialog
    maxContentWidth: 452
    maxPanelHeight: 600
    radius: 16
    narrowForm: "fullscreen"

    component Heading: Label {
        width: parent ? parent.width : 0
        color: view.theme.onSurface
        font.pixelSize: 14
        font.weight: Font.DemiBold
    }
    component SwitchRow: Item {
        id: sw
        property string key: ""
        property string label: ""
        property bool on: false
        property real indent: 0
        width: parent ? parent.width : 0
        height: 36
        Label {
            x: sw.indent
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - sw.indent - toggle.width - 8
            text: sw.label
            elide: Text.ElideRight
            color: view.theme.onSurface
            font.pixelSize: 13
        }
        Switch {
            id: toggle
            objectName: "exportSwitch_" + sw.key
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            checked: sw.on
            enabled: !view.dialog.busy
            onToggled: view.dialog.setSwitch(sw.key, checked)
        }
    }
    component Segments: Row {
        id: seg
        property var items: []   // [{id, label, icon, selected}]
        property string namePrefix: ""
        signal picked(string id)
        spacing: 0
        Repeater {
            model: seg.items
            delegate: AbstractButton {
                id: segButton
                required property var modelData
                required property int index
                objectName: seg.namePrefix + modelData.id
                height: 32
                width: Math.max(88, segLabel.implicitWidth + 44)
                enabled: !view.dialog.busy
                onClicked: seg.picked(modelData.id)
                background: Rectangle {
                    radius: 8
                    color: segButton.modelData.selected ? view.theme.secondaryContainer : "transparent"
                    border.color: view.theme.outlineVariant
                    border.width: 1
                }
                contentItem: Row {
                    spacing: 6
                    leftPadding: 12
                    MaterialIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: segButton.modelData.icon || ""
                        size: 16
                        visible: name !== ""
                        color: view.theme.onSurface
                    }
                    Label {
                        id: segLabel
                        anchors.verticalCenter: parent.verticalCenter
                        text: segButton.modelData.label
                        color: view.theme.onSurface
                        font.pixelSize: 13
                    }
                }
            }
        }
    }
    component OptionRow: Item {
        id: opt
        property string label: ""
        default property alias control: slot.data
        width: parent ? parent.width : 0
        height: Math.max(36, slot.childrenRect.height)
        Label {
            anchors.verticalCenter: parent.verticalCenter
            text: opt.label
            color: view.theme.onSurface
            font.pixelSize: 13
        }
        Item {
            id: slot
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: childrenRect.width
            height: childrenRect.height
        }
    }
    component InfoBox: Rectangle {
        property alias text: infoText.text
        width: parent ? parent.width : 0
        height: infoText.implicitHeight + 20
        radius: 10
        color: view.theme.alpha(view.theme.primary, 0.08)
        Label {
            id: infoText
            x: 10; y: 10
            width: parent.width - 20
            wrapMode: Text.WordWrap
            color: view.theme.onSurfaceVariant
            font.pixelSize: 12
        }
    }

    title: Item {
        width: parent.width
        height: 36
        MaterialIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: "download"
            size: 22
            color: view.theme.primary
        }
        Label {
            objectName: "exportPanelTitle"
            x: 32
            anchors.verticalCenter: parent.verticalCenter
            text: view.t.title
            color: view.theme.onSurface
            font.pixelSize: 18
            font.weight: Font.Bold
        }
        ToolButton {
            objectName: "exportClose"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            ToolTip.visible: hovered
            ToolTip.text: view.t.close
            contentItem: MaterialIcon { name: "close"; size: 20; color: view.theme.onSurfaceVariant }
            onClicked: view.dialog.close()
        }
    }

    Column {
        width: parent.width
        spacing: 20

        Item {
            width: parent.width
            height: 24
            MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: "description"; size: 18; color: view.theme.onSurfaceVariant }
            Label {
                objectName: "exportSummary"
                x: 26
                anchors.verticalCenter: parent.verticalCenter
                text: view.dialog.summary
                color: view.theme.onSurface
                font.pixelSize: 13
            }
            Label {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: view.dialog.vaultName
                color: view.theme.onSurfaceVariant
                font.pixelSize: 11
            }
        }

        Column {
            width: parent.width
            spacing: 10
            Heading { text: view.t.formatHeading }
            Flow {
                width: parent.width
                spacing: 8
                Repeater {
                    model: view.dialog.formats
                    delegate: AbstractButton {
                        id: chip
                        required property var modelData
                        objectName: "exportFormat_" + modelData.id
                        height: 34
                        width: chipRow.implicitWidth + 24
                        enabled: !view.dialog.busy
                        onClicked: view.dialog.selectFormat(modelData.id)
                        background: Rectangle {
                            radius: 17
                            color: chip.modelData.selected ? view.theme.primaryContainer : "transparent"
                            border.color: chip.modelData.selected ? view.theme.primary : view.theme.outlineVariant
                            border.width: 1
                        }
                        contentItem: Row {
                            id: chipRow
                            leftPadding: 12
                            spacing: 6
                            MaterialIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: chip.modelData.icon
                                size: 16
                                color: chip.modelData.selected ? view.theme.onPrimaryContainer : view.theme.onSurfaceVariant
                            }
                            Label {
                                anchors.verticalCenter: parent.verticalCenter
                                text: chip.modelData.label
                                color: chip.modelData.selected ? view.theme.onPrimaryContainer : view.theme.onSurface
                                font.pixelSize: 13
                            }
                        }
                    }
                }
            }
        }

        Column {
            objectName: "exportOptions"
            width: parent.width
            spacing: 0

            OptionRow {
                visible: view.v.colorMode === true
                label: view.t.colorMode
                Segments {
                    namePrefix: "exportColor_"
                    items: [{ id: "standard", label: view.t.standard, icon: "", selected: view.v.asEditor !== true },
                            { id: "asEditor", label: view.t.asEditor, icon: "", selected: view.v.asEditor === true }]
                    onPicked: id => view.dialog.setColorMode(id)
                }
            }
            Item { width: 1; height: view.v.colorMode === true ? 12 : 0 }

            // PDF
            Column {
                width: parent.width
                visible: view.v.pdf === true
                Heading { text: view.t.pdfHeading; height: 28 }
                OptionRow {
                    label: view.t.renderMode
                    Segments {
                        namePrefix: "exportRender_"
                        items: {
                            var out = []
                            if (view.v.visualAvailable === true)
                                out.push({ id: "visual", label: view.t.image, icon: "image", selected: view.v.visual === true })
                            if (view.v.semanticAvailable === true)
                                out.push({ id: "semantic", label: view.t.vector, icon: "text_fields", selected: view.v.visual !== true })
                            return out
                        }
                        onPicked: id => view.dialog.setRenderMode(id)
                    }
                }
                Label {
                    objectName: "exportRenderHint"
                    width: parent.width
                    horizontalAlignment: Text.AlignRight
                    text: view.v.renderHint || ""
                    color: view.theme.onSurfaceVariant
                    font.pixelSize: 11
                }
            }
            // Paper, orientation and margins: PDF and Word.
            Column {
                width: parent.width
                visible: view.v.pdf === true || view.v.word === true
                Heading { visible: view.v.word === true; text: view.t.wordHeading; height: 28 }
                OptionRow {
                    label: view.t.paperSize
                    ComboBox {
                        objectName: "exportPaperSize"
                        width: 180
                        model: view.v.papers || []
                        currentIndex: view.v.paperIndex || 0
                        enabled: !view.dialog.busy
                        onActivated: index => view.dialog.setPaperSize(index)
                    }
                }
                OptionRow {
                    label: view.t.orientation
                    Segments {
                        namePrefix: "exportOrientation_"
                        items: [{ id: "portrait", label: view.t.portrait, icon: "", selected: view.v.landscape !== true },
                                { id: "landscape", label: view.t.landscape, icon: "", selected: view.v.landscape === true }]
                        onPicked: id => view.dialog.setOrientation(id)
                    }
                }
                Label { text: view.t.margin; color: view.theme.onSurface; font.pixelSize: 13; height: 28; verticalAlignment: Text.AlignVCenter }
                MarginPresetChips {
                    width: parent.width
                    margins: view.v.margins || [25.4, 25.4, 25.4, 25.4]
                    editorMargins: view.v.editorMargins === undefined ? null : view.v.editorMargins
                    allowCustom: false
                    textColor: view.theme.onSurface
                    accentColor: view.theme.primary
                    fontFamily: view.theme.fontFamily
                    onMarginsChosen: m => view.dialog.setMargins(m)
                }
            }
            Column {
                width: parent.width
                visible: view.v.pdf === true
                SwitchRow { key: "showHeader"; label: view.t.showHeader; on: view.v.showHeader === true }
                SwitchRow {
                    visible: view.v.showHeaderOnFirstPageRow === true
                    key: "showHeaderOnFirstPage"; indent: 24
                    label: view.t.showHeaderOnFirstPage; on: view.v.showHeaderOnFirstPage === true
                }
                SwitchRow { key: "showMetadata"; label: view.t.showMetadata; on: view.v.showMetadata === true }
                SwitchRow {
                    visible: view.v.pageBreakRow === true
                    key: "pageBreakBetweenNotes"; label: view.t.pageBreakBetweenNotes; on: view.v.pageBreakBetweenNotes === true
                }
            }
            // Word
            Column {
                width: parent.width
                visible: view.v.word === true
                spacing: 4
                SwitchRow { key: "wordShowMetadata"; label: view.t.showMetadata; on: view.v.wordShowMetadata === true }
                SwitchRow { key: "mapHeadingStyles"; label: view.t.mapHeadingStyles; on: view.v.mapHeadingStyles === true }
                InfoBox { text: view.t.wordInfo }
            }
            // HTML
            Column {
                width: parent.width
                visible: view.v.html === true
                Heading { text: view.t.htmlHeading; height: 28 }
                OptionRow {
                    label: view.t.outputMode
                    Segments {
                        namePrefix: "exportHtml_"
                        items: [{ id: "singleFile", label: view.t.singleFile, icon: "", selected: view.v.htmlFolder !== true },
                                { id: "folder", label: view.t.folder, icon: "", selected: view.v.htmlFolder === true }]
                        onPicked: id => view.dialog.setHtmlMode(id)
                    }
                }
                SwitchRow { key: "embedFonts"; label: view.t.embedFonts; on: view.v.embedFonts === true }
                SwitchRow { key: "htmlShowMetadata"; label: view.t.showMetadata; on: view.v.htmlShowMetadata === true }
            }
            // Markdown
            Column {
                width: parent.width
                visible: view.v.markdown === true
                Heading { text: view.t.markdownHeading; height: 28 }
                OptionRow {
                    label: view.t.images
                    ComboBox {
                        objectName: "exportImageStrategy"
                        width: 200
                        model: view.t.strategies
                        currentIndex: view.v.imageStrategy || 0
                        enabled: !view.dialog.busy
                        onActivated: index => view.dialog.setImageStrategy(index)
                    }
                }
                Label {
                    width: parent.width
                    horizontalAlignment: Text.AlignRight
                    wrapMode: Text.WordWrap
                    text: view.v.strategyHint || ""
                    color: view.theme.onSurfaceVariant
                    font.pixelSize: 11
                }
                SwitchRow { key: "includeFrontmatter"; label: view.t.includeFrontmatter; on: view.v.includeFrontmatter === true }
                SwitchRow { key: "preserveWikilinks"; label: view.t.preserveWikilinks; on: view.v.preserveWikilinks === true }
            }
            // Package
            Column {
                width: parent.width
                visible: view.v.package === true
                spacing: 6
                Heading { text: view.t.packageHeading; height: 28 }
                InfoBox { text: view.t.packageInfo }
                SwitchRow { key: "includeAttachments"; label: view.t.includeAttachments; on: view.v.includeAttachments === true }
            }
            Item { width: 1; height: view.v.pageInkRow === true ? 8 : 0 }
            SwitchRow {
                visible: view.v.pageInkRow === true
                key: "includePageInk"; label: view.t.includePageInk; on: view.v.includePageInk === true
            }
            Item { width: 1; height: 16 }
            Rectangle {
                width: parent.width
                height: 64
                radius: 12
                color: "transparent"
                border.color: view.theme.outlineVariant
                MaterialIcon { x: 12; anchors.verticalCenter: parent.verticalCenter; name: "folder"; size: 22; color: view.theme.onSurfaceVariant }
                Column {
                    x: 44
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 44 - zipSwitch.width - 16
                    Label { text: view.t.zipTitle; color: view.theme.onSurface; font.pixelSize: 13; font.weight: Font.Medium }
                    Label { width: parent.width; text: view.t.zipLine; elide: Text.ElideRight; color: view.theme.onSurfaceVariant; font.pixelSize: 11 }
                }
                Switch {
                    id: zipSwitch
                    objectName: "exportSwitch_compressAsZip"
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    checked: view.v.compressAsZip === true
                    enabled: !view.dialog.busy
                    onToggled: view.dialog.setSwitch("compressAsZip", checked)
                }
            }
        }
    }

    actions: Column {
        width: parent.width
        spacing: 12
        Rectangle { width: parent.width; height: 1; color: view.theme.outlineVariant }
        Row {
            anchors.right: parent.right
            spacing: 8
            DialogButton {
                objectName: "exportCancel"
                theme: view.theme
                kind: "text"
                text: view.t.cancel
                enabled: !view.dialog.busy
                onClicked: view.dialog.close()
            }
            DialogButton {
                objectName: "exportStart"
                theme: view.theme
                kind: "filled"
                iconName: "download"
                busy: view.dialog.busy
                enabled: !view.dialog.busy
                text: view.t.export
                onClicked: view.dialog.startExport()
            }
        }
    }
}
