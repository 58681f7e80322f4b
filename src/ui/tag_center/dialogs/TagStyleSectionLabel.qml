import QtQuick
import QtQuick.Controls.Basic
import Tessik

// A section's title in the style editor.
Label {
    required property DialogTheme theme
    color: theme.onSurface
    font.pixelSize: 13
    font.weight: Font.DemiBold
}
