#version 440
// The atlas's premultiplied picture at the sprite's opacity.
layout(location = 0) in vec2 uv;
layout(location = 1) in float opacity;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
};
layout(binding = 1) uniform sampler2D atlas;

void main() {
    fragColor = texture(atlas, uv) * opacity;
}
