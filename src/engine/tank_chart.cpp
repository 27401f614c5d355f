#include "engine/tank_chart.h"
