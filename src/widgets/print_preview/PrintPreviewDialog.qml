import QtQuick
import QtQuick.Controls.Basic
import Tessik

// The note on its paper, one page at a time, and the way to a PDF.
DialogFrame {
    id: view
    required property PrintPreviewDialog dialog
    readonly property DialogTheme theme: dialog.theme
    objectName: "printPreviewDialog"
    controller: dialog
    maxContentWidth: 560
    radius: 12

    title: DialogTitleRow {
        theme: view.theme
        iconName: "print"
        title: view.dialog.texts.heading + " · " + view.dialog.title
    }

    Item {
        width: parent.width
        height: Math.min(560, pageView.implicitHeight + 8)
        Rectangle {
            anchors.fill: pageView
            anchors.margins: -1
            color: "transparent"
            border.width: 1
            border.color: view.theme.alpha(view.theme.onSurface, 0.15)
        }
        PreviewImageItem {
            id: pageView
            objectName: "printPageImage"
            anchors.horizontalCenter: parent.horizontalCenter
            y: 4
            width: Math.min(parent.width - 8, 520) * Math.min(1, 552 / Math.max(1, implicitHeight))
            height: width * (naturalWidth > 0 ? naturalHeight / naturalWidth : 1.414)
            implicitHeight: (Math.min(parent.width - 8, 520)) * (naturalWidth > 0 ? naturalHeight / naturalWidth : 1.414)
            image: view.dialog.pageImage
        }
    }

    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 12
        DialogButton {
            objectName: "printPreviousPage"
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
            color: view.theme.onSurface
            font.pixelSize: 13
        }
        DialogButton {
            objectName: "printNextPage"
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
        anchors.horizontalCenter: parent.horizontalCenter
        text: view.dialog.status
        color: view.theme.error
        font.pixelSize: 13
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
            background: Rectangle { radius: 12; color: view.theme.alpha(view.theme.onSurface, 0.05) }
            contentItem: Text {
                leftPadding: 12
                text: printerBox.displayText
                font.pixelSize: 13
                color: view.theme.onSurface
                elide: Text.ElideRight
                verticalAlignment: Text.AlignVCenter
            }
        }
        DialogButton {
            objectName: "printClose"
            theme: view.theme
            kind: "text"
            text: view.dialog.texts.close
            onClicked: view.dialog.close()
        }
        DialogButton {
            objectName: "printSavePdf"
            theme: view.theme
            kind: "filled"
            text: view.dialog.texts.savePdf
            enabled: view.dialog.ready && !view.dialog.saving
            onClicked: view.dialog.saveAsPdf()
        }
        DialogButton {
            objectName: "printSend"
            visible: view.dialog.printers.length > 0
            theme: view.theme
            kind: "filled"
            text: view.dialog.printers.length === 1 ? view.dialog.texts.print + " · " + view.dialog.printers[0]
                                                    : view.dialog.texts.print
            enabled: view.dialog.ready && !view.dialog.saving
            onClicked: view.dialog.print()
        }
    }
}
