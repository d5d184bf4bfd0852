// A glowing orb: bright where the tube faces the viewer, fading to its rim.
#version 120
varying float Facing;
void main() {
  vec3 ecPos = vec3(gl_ModelViewMatrix * gl_Vertex);
  vec3 tnorm = normalize(gl_NormalMatrix * gl_Normal);
  Facing = abs(dot(tnorm, normalize(-ecPos)));
  gl_Position = ftransform();
}
