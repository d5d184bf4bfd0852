#version 120
uniform float Edge;
uniform float Phong;
uniform vec3 DiffuseColor;
uniform vec3 PhongColor;
varying vec3 Normal;
varying vec3 EyeDir;
void main() {
  vec3 n = normalize(Normal);
  vec3 e = normalize(EyeDir);
  vec3 colour = DiffuseColor;
  float f = dot(vec3(0.0, 0.0, 1.0), n);
  if (abs(f) < Edge) colour = vec3(0.0);
  if (f > Phong) colour = PhongColor;
  gl_FragColor = vec4(colour * (0.5 + 0.5 * abs(dot(n, e))), 1.0);
}
