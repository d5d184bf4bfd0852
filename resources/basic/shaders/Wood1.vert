// Wood from rings about the object's z axis, without noise.
#version 120
uniform vec3 LightPosition;
uniform float Scale;
varying float LightIntensity;
varying vec3 MCposition;
void main() {
  vec3 ecPos = vec3(gl_ModelViewMatrix * gl_Vertex);
  vec3 tnorm = normalize(gl_NormalMatrix * gl_Normal);
  LightIntensity = max(dot(normalize(LightPosition - ecPos), tnorm), 0.0) * 0.7 + 0.3;
  MCposition = vec3(gl_Vertex) * Scale;
  gl_Position = ftransform();
}
