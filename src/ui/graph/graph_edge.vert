#version 440
// An edge band's vertex: its place, its premultiplied colour, and across the
// band its signed distance from the centre line and the stroke's half width,
// both in device pixels.
layout(location = 0) in vec4 vertexCoord;
layout(location = 1) in vec4 vertexColor;
layout(location = 2) in vec2 band;
layout(location = 0) out vec4 color;
layout(location = 1) out vec2 vBand;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
};

void main() {
    gl_Position = qt_Matrix * vertexCoord;
    color = vertexColor * qt_Opacity;
    vBand = band;
}
