#version 120
uniform vec3 OrbColour;
varying float Facing;
void main() {
  float glow = pow(Facing, 2.0);
  gl_FragColor = vec4(OrbColour * (0.3 + 0.7 * glow) + vec3(0.4 * pow(Facing, 16.0)), 1.0);
}
