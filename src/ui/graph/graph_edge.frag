#version 440
// The share of the pixel the stroke covers, from the distance across the
// band: one pixel of feather on each side of the stroke's width.
layout(location = 0) in vec4 color;
layout(location = 1) in vec2 vBand;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
};

void main() {
    float cover = clamp(vBand.y + 0.5 - abs(vBand.x), 0.0, 1.0);
    fragColor = color * cover;
}
