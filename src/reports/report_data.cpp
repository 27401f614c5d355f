#include "reports/report_data.h"
