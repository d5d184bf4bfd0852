// A lattice: the surface is cut away in a grid of holes over its texture coordinates.
#version 120
uniform vec3 LightPosition;
uniform vec3 LightColor;
uniform vec3 EyePosition;
uniform vec3 Specular;
uniform vec3 Ambient;
uniform float Kd;
varying vec3 DiffuseColor;
varying vec3 SpecularColor;
varying vec2 TexCoord;
void main() {
  vec3 ecPos = vec3(gl_ModelViewMatrix * gl_Vertex);
  vec3 tnorm = normalize(gl_NormalMatrix * gl_Normal);
  vec3 lightVec = normalize(LightPosition - ecPos);
  vec3 viewVec = normalize(EyePosition - ecPos);
  vec3 hvec = normalize(viewVec + lightVec);
  float spec = pow(clamp(dot(hvec, tnorm), 0.0, 1.0), 16.0);
  DiffuseColor = LightColor * vec3(Kd * abs(dot(lightVec, tnorm)));
  DiffuseColor = clamp(Ambient + DiffuseColor, 0.0, 1.0);
  SpecularColor = clamp(LightColor * Specular * spec, 0.0, 1.0);
  // The object position serves where the tube brings no texture coordinates.
  TexCoord = gl_Vertex.xy * 0.1 + gl_Vertex.z * 0.05;
  gl_Position = ftransform();
}
