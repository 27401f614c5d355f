#include "reports/report_fonts.h"
