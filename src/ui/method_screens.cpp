#include "ui/method_screens.h"
