// Bricks laid in the xy-plane of object space, mortar between them.
#version 120
uniform vec3 LightPosition;
varying float LightIntensity;
varying vec2 MCposition;
void main() {
  vec3 ecPos = vec3(gl_ModelViewMatrix * gl_Vertex);
  vec3 tnorm = normalize(gl_NormalMatrix * gl_Normal);
  LightIntensity = max(dot(normalize(LightPosition - ecPos), tnorm), 0.0) * 0.7 + 0.3;
  MCposition = gl_Vertex.xy;
  gl_Position = ftransform();
}
