#pragma once
// The OpenGL declarations of the render layer: the fixed-function API with the buffer-object and
// framebuffer entry points exported by the GLVND dispatch library.

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>
