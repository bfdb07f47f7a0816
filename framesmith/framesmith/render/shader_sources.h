#ifndef FRAMESMITH_SHADER_SOURCES_H
#define FRAMESMITH_SHADER_SOURCES_H
// GLSL sources of the picture renderers: each is a list of lines joined
// without separator. The fragment shaders start with two precision lines
// when the application runs on OpenGL ES (Qt::AA_UseOpenGLES). Any thread;
// the renderers build them in their constructors (GUI thread).

#include <QString>

#include "framesmith_global.h"

namespace framesmith
{

// True when the application asked for OpenGL ES.
bool useOpenGles();

// NV12 (Y plane + interleaved UV plane), luma offset 1/16, no range scaling.
FRAMESMITH_EXPORT QString nv12VertexShaderSource();
FRAMESMITH_EXPORT QString nv12FragmentShaderSource(bool openGles);

// Planar YUV 4:2:0, the same conversion as NV12.
FRAMESMITH_EXPORT QString yuvVertexShaderSource();
FRAMESMITH_EXPORT QString yuvFragmentShaderSource(bool openGles);

// NV12 from hardware surfaces: BT.601 limited-range YUV to full-range RGB,
// clamped, sampling a sub-rectangle given by the texture coordinates.
FRAMESMITH_EXPORT QString surfaceVertexShaderSource();
FRAMESMITH_EXPORT QString surfaceFragmentShaderSource(bool openGles);

} // namespace framesmith

#endif
