// Cool-to-warm shading: the light's side of the tube turns warm, the far side cool.
#version 120
uniform vec3 LightPosition;
varying float NdotL;
varying vec3 ReflectVec;
varying vec3 ViewVec;
void main() {
  vec3 ecPos = vec3(gl_ModelViewMatrix * gl_Vertex);
  vec3 tnorm = normalize(gl_NormalMatrix * gl_Normal);
  vec3 lightVec = normalize(LightPosition - ecPos);
  ReflectVec = normalize(reflect(-lightVec, tnorm));
  ViewVec = normalize(-ecPos);
  NdotL = (dot(lightVec, tnorm) + 1.0) * 0.5;
  gl_Position = ftransform();
}
