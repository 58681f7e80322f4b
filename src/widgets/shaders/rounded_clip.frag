#version 440
// Cuts a layer to a rounded rectangle with one radius per corner.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec4 radii;  // top-left, top-right, bottom-right, bottom-left
    vec2 itemSize;
};
layout(binding = 1) uniform sampler2D source;

void main() {
    vec2 half_ = itemSize * 0.5;
    vec2 q = qt_TexCoord0 * itemSize - half_;
    float r = q.x < 0.0 ? (q.y < 0.0 ? radii.x : radii.w) : (q.y < 0.0 ? radii.y : radii.z);
    r = min(r, min(half_.x, half_.y));
    vec2 d = abs(q) - half_ + vec2(r);
    float dist = length(max(d, 0.0)) + min(max(d.x, d.y), 0.0) - r;
    // Premultiplied colour: scaling all four channels keeps it so.
    fragColor = texture(source, qt_TexCoord0) * clamp(0.5 - dist, 0.0, 1.0) * qt_Opacity;
}
