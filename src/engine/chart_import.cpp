#include "engine/chart_import.h"
