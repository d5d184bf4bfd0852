#version 120
uniform vec3 BrickColor;
uniform vec3 MortarColor;
uniform vec2 BrickSize;
uniform vec2 BrickPct;
varying float LightIntensity;
varying vec2 MCposition;
void main() {
  vec2 position = MCposition / BrickSize;
  if (fract(position.y * 0.5) > 0.5) position.x += 0.5;
  position = fract(position);
  vec2 useBrick = step(position, BrickPct);
  vec3 colour = mix(MortarColor, BrickColor, useBrick.x * useBrick.y);
  gl_FragColor = vec4(colour * LightIntensity, 1.0);
}
