#include "runner/window_geometry.h"
