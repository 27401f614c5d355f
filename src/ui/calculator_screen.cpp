#include "ui/calculator_screen.h"
