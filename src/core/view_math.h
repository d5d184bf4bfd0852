// 4 x 4 matrices in OpenGL's column-major order (element row r, column c is entry 4c + r)
// and the handful of transforms the view needs. They follow the GL and GLU definitions
// exactly, so the camera, the view rotation and picking compute the same numbers with or
// without a GL context, and a headless run can test them.
#pragma once
#include <array>

using Mat4 = std::array<double, 16>;

Mat4 mat_identity();
Mat4 mat_multiply(const Mat4& a, const Mat4& b);  // a x b
Mat4 mat_rotation(double degrees, double x, double y, double z);  // as glRotated
Mat4 mat_translation(double x, double y, double z);
Mat4 mat_scaling(double x, double y, double z);
// As gluLookAt; false (matrix untouched) when the eye equals the centre or up is parallel.
bool mat_lookat(Mat4& out, const double eye[3], const double centre[3], const double up[3]);
Mat4 mat_perspective(double fovy_degrees, double aspect, double znear, double zfar);  // as gluPerspective
Mat4 mat_ortho(double left, double right, double bottom, double top, double znear, double zfar);  // as glOrtho
bool mat_invert(const Mat4& m, Mat4& out);
// As gluProject and gluUnProject; false when the mapping is singular (out untouched).
bool project_point(double out[3], const double object[3], const Mat4& modelview, const Mat4& projection,
                   const int viewport[4]);
bool unproject_point(double out[3], const double window[3], const Mat4& modelview, const Mat4& projection,
                     const int viewport[4]);
