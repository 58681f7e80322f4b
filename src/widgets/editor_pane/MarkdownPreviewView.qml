import QtQuick
import QtQuick.Controls.Basic as Basic
import Tessik

// The source text rendered, read-only, on the same paper as the source field:
// runs of rich text, numbered display formulas, code, collapsible sections and
// the note's pictures. The preview object decides what is shown; this view
// lays it out.
Item {
    id: view
    objectName: "markdownPreviewView"
    property MarkdownPreview preview: null
    property MarkdownSourceMode source: null
    property color accent: "black"
    property string uiFont: Qt.application.font.family
    readonly property color ink: source ? source.fontColor : "black"
    readonly property real fontSize: source ? source.fontPixelSize : 16
    readonly property string family: source && source.fontFamily.length > 0 ? source.fontFamily : uiFont

    // Formula pictures need the provider before the first run asks for one.
    property bool attached: false
    Component.onCompleted: {
        if (preview) preview.attachView(view)
        attached = true
    }

    Item {
        id: page
        anchors.fill: parent
        anchors.margins: 24

        SourcePaperItem {
            objectName: "previewPaper"
            anchors.fill: parent
            paper: view.source ? view.source.paperColor : "white"
            paperStyle: view.source ? view.source.paperStyle : ""
            lineColor: view.source ? view.source.lineColor : "black"
            lineStyle: view.source ? view.source.lineStyle : ""
            ruled: view.source ? view.source.ruled : false
            lineHeight: view.source ? view.source.lineHeightPx : 24
            // The preview's rules run 8 lower than the source field's.
            firstBaseline: (view.source ? view.source.baselinePx : 19) + 8
            topInset: 36
            scrollOffset: flick.contentY
        }

        Flickable {
            id: flick
            objectName: "previewScroll"
            anchors.fill: parent
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            contentWidth: width
            contentHeight: column.implicitHeight + 36 + 40
            Basic.ScrollBar.vertical: Basic.ScrollBar { policy: Basic.ScrollBar.AlwaysOn }

            Column {
                id: column
                x: 56; y: 36
                width: Math.max(0, flick.width - 56 - 42)
                Repeater {
                    model: view.preview && view.attached ? view.preview.blocks : []
                    delegate: Loader {
                        required property var modelData
                        required property int index
                        readonly property var block: modelData
                        width: column.width
                        sourceComponent: block.kind === "texBlock" ? texBlock
                                       : block.kind === "code" ? codeBlock
                                       : block.kind === "details" ? detailsBlock
                                       : block.kind === "image" ? imageBlock
                                       : block.kind === "placeholder" ? placeholderBlock
                                       : block.kind === "rule" ? ruleBlock : richBlock
                    }
                }
                Item { width: 1; height: 40 }
            }
        }
    }

    Component {
        id: richBlock
        // A Text, not a TextEdit: only it draws the formula pictures of the
        // provider.
        Text {
            objectName: "previewRichText"
            readonly property var block: parent ? parent.block : ({})
            width: parent ? parent.width : 0
            textFormat: Text.RichText
            wrapMode: Text.Wrap
            font.family: view.family
            font.pixelSize: view.fontSize
            color: view.ink
            text: block.html || ""
            onLinkActivated: function(link) { view.preview.linkActivated(link) }
            HoverHandler { cursorShape: parent.hoveredLink.length > 0 ? Qt.PointingHandCursor : Qt.ArrowCursor }
        }
    }

    Component {
        id: texBlock
        Item {
            id: texRoot
            objectName: "previewTexBlock"
            readonly property var block: parent ? parent.block : ({})
            width: parent ? parent.width : 0
            height: Math.max(formula.implicitHeight, label.implicitHeight) + 20
            readonly property real size: view.fontSize * (view.fontSize >= 24 ? 1.1 : 1.15)
            Flickable {
                x: 0; y: 10
                width: parent.width - 56
                height: formula.implicitHeight
                contentWidth: Math.max(width, formula.implicitWidth)
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                TexMathView {
                    id: formula
                    objectName: "previewTexFormula"
                    x: Math.max(0, (parent.width - implicitWidth) / 2)
                    width: implicitWidth; height: implicitHeight
                    tex: block.text || ""
                    display: true
                    color: view.ink
                    fontSize: texRoot.size
                }
            }
            Text {
                id: label
                objectName: "previewTexLabel"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: 56
                horizontalAlignment: Text.AlignRight
                text: block.label || ""
                color: view.ink
                font.family: view.family
                font.pixelSize: parent.size * 0.9
            }
        }
    }

    Component {
        id: codeBlock
        Item {
            readonly property var block: parent ? parent.block : ({})
            width: parent ? parent.width : 0
            height: box.height + 24
            Rectangle {
                id: box
                objectName: "previewCodeBlock"
                y: 12
                width: parent.width
                height: code.implicitHeight + 24
                radius: 8
                color: Qt.rgba(view.ink.r, view.ink.g, view.ink.b, 0.04)
                border.width: 1
                border.color: Qt.rgba(view.ink.r, view.ink.g, view.ink.b, 0.15)
                Flickable {
                    x: 12; y: 12
                    width: parent.width - 24
                    height: code.implicitHeight
                    contentWidth: Math.max(width, code.implicitWidth)
                    boundsBehavior: Flickable.StopAtBounds
                    clip: true
                    TextEdit {
                        id: code
                        readOnly: true
                        selectByMouse: true
                        textFormat: TextEdit.PlainText
                        text: block.text || ""
                        font.family: "monospace"
                        font.pixelSize: 14  // 13.5 in a whole pixel
                        color: Qt.rgba(view.ink.r, view.ink.g, view.ink.b, 0.9)
                    }
                }
            }
        }
    }

    Component {
        id: detailsBlock
        Rectangle {
            id: fold
            objectName: "previewDetails"
            readonly property var block: parent ? parent.block : ({})
            property bool expanded: false
            width: parent ? parent.width : 0
            height: foldColumn.implicitHeight + 12
            radius: 6
            color: expanded ? Qt.rgba(view.ink.r, view.ink.g, view.ink.b, 0.03) : "transparent"
            Column {
                id: foldColumn
                y: 6
                width: parent.width
                Item {
                    objectName: "previewDetailsHeader"
                    width: parent.width
                    height: Math.max(arrow.height + 2, title.implicitHeight) + 16
                    TintedIcon {
                        id: arrow
                        x: 6; y: 10
                        width: 20; height: 20
                        name: "chevron_right"
                        color: Qt.rgba(view.ink.r, view.ink.g, view.ink.b, 0.6)
                        rotation: fold.expanded ? 90 : 0
                        Behavior on rotation { NumberAnimation { duration: 200 } }
                    }
                    Text {
                        id: title
                        objectName: "previewDetailsTitle"
                        x: 34; y: 8
                        width: parent.width - 42
                        wrapMode: Text.Wrap
                        text: fold.block.text || ""
                        color: view.ink
                        font.family: view.family
                        font.pixelSize: view.fontSize
                        font.weight: 600
                        lineHeight: 1.4
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: fold.expanded = !fold.expanded
                    }
                }
                Item {
                    visible: fold.expanded
                    width: parent.width
                    height: visible ? body.implicitHeight + 12 : 0
                    Rectangle {
                        x: 14; y: 4
                        width: 2; height: body.implicitHeight
                        color: Qt.rgba(view.ink.r, view.ink.g, view.ink.b, 0.3)
                    }
                    Text {
                        id: body
                        objectName: "previewDetailsBody"
                        x: 32; y: 4
                        width: parent.width - 32
                        textFormat: Text.RichText
                        wrapMode: Text.Wrap
                        font.family: view.family
                        font.pixelSize: view.fontSize
                        color: view.ink
                        text: fold.block.html || ""
                        onLinkActivated: function(link) { view.preview.linkActivated(link) }
                    }
                }
            }
        }
    }

    Component {
        id: imageBlock
        Item {
            id: pic
            objectName: "previewImage"
            readonly property var block: parent ? parent.block : ({})
            readonly property string resourceId: block.resourceId || ""
            readonly property real given: block.width > 0 ? block.width : -1
            readonly property real limit: Math.min(given > 0 ? given : 800, width > 0 ? width : 800)
            readonly property var image: view.preview ? (view.preview.imageRevision, view.preview.image(resourceId)) : null
            readonly property bool loaded: shown.naturalWidth > 0
            width: parent ? parent.width : 0
            height: frame.height + 24
            Column {
                id: frame
                y: 12
                width: pic.loaded ? Math.min(pic.limit, pic.given > 0 ? pic.given : shown.naturalWidth) : 100
                x: pic.block.align === "center" ? (pic.width - width) / 2 : pic.block.align === "end" ? pic.width - width : 0
                spacing: 6
                Item {
                    width: parent.width
                    height: pic.loaded ? width * shown.naturalHeight / shown.naturalWidth : 100
                    Rectangle {
                        objectName: "previewImagePlaceholder"
                        visible: !pic.loaded
                        anchors.fill: parent
                        color: Qt.rgba(view.ink.r, view.ink.g, view.ink.b, 0.05)
                        TintedIcon {
                            anchors.centerIn: parent; width: 32; height: 32; name: "image"
                            color: Qt.rgba(view.ink.r, view.ink.g, view.ink.b, 0.3)
                        }
                    }
                    PreviewImageItem {
                        id: shown
                        objectName: "previewImagePicture"
                        anchors.fill: parent
                        image: pic.image
                    }
                    MouseArea {
                        objectName: "previewImageTap"
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: view.preview.openViewer(pic.resourceId, view)
                    }
                }
                Text {
                    objectName: "previewImageCaption"
                    visible: text.length > 0
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: pic.block.caption || ""
                    color: Qt.rgba(view.ink.r, view.ink.g, view.ink.b, 0.8)
                    font.family: view.family
                    font.pixelSize: view.fontSize * 0.9
                    lineHeight: 1.4
                }
            }
        }
    }

    Component {
        id: placeholderBlock
        Item {
            readonly property var block: parent ? parent.block : ({})
            width: parent ? parent.width : 0
            height: card.height + 8
            Rectangle {
                id: card
                objectName: "previewImageCard"
                y: 4
                width: Math.min(parent.width, cardText.implicitWidth + 24)
                height: Math.min(260, cardText.implicitHeight + 24)
                radius: 8
                color: Qt.rgba(view.ink.r, view.ink.g, view.ink.b, 0.06)
                Text {
                    id: cardText
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, parent.parent.width - 24)
                    elide: Text.ElideRight
                    text: block.text || ""
                    color: Qt.rgba(view.ink.r, view.ink.g, view.ink.b, 0.7)
                    font.family: view.uiFont
                    font.pixelSize: 12
                }
            }
        }
    }

    Component {
        id: ruleBlock
        Item {
            width: parent ? parent.width : 0
            height: 17
            Rectangle {
                y: 8; width: parent.width; height: 1
                color: Qt.rgba(view.ink.r, view.ink.g, view.ink.b, 0.1)
            }
        }
    }
}
