#pragma once
// The fixed-function matrices as they stand in the current GL context, for code that draws markers or
// picks in the view it has just set up.

#include "foundation/vector_math.h"
#include "render/gl_api.h"

namespace qv {

inline TMatrix4 CurrentModelView() {
    TMatrix4 m;
    glGetDoublev(GL_MODELVIEW_MATRIX, m.m.data());
    return m;
}

inline TMatrix4 CurrentProjection() {
    TMatrix4 m;
    glGetDoublev(GL_PROJECTION_MATRIX, m.m.data());
    return m;
}

} // namespace qv
