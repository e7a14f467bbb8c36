#pragma once
// How an object is shown in a view: TRenderMode and its stored words live with the other view words.

#include "app/view_arrangement.h"
