#version 120
uniform vec3 Spacing;
uniform float DotSize;
uniform vec3 ModelColor;
uniform vec3 PolkaDotColor;
varying vec3 MCposition;
varying float LightIntensity;
void main() {
  vec3 cell = mod(MCposition, Spacing) - 0.5 * Spacing;
  float inside = step(length(cell), DotSize);
  gl_FragColor = vec4(mix(ModelColor, PolkaDotColor, inside) * LightIntensity, 1.0);
}
