#include "data/format.h"
