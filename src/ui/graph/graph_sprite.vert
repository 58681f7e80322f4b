#version 440
// A sprite's corner: its place, its place in the atlas, and its opacity.
layout(location = 0) in vec4 vertexCoord;
layout(location = 1) in vec2 texCoord;
layout(location = 2) in float vertexOpacity;
layout(location = 0) out vec2 uv;
layout(location = 1) out float opacity;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
};

void main() {
    gl_Position = qt_Matrix * vertexCoord;
    uv = texCoord;
    opacity = vertexOpacity * qt_Opacity;
}
