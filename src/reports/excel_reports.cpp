#include "reports/excel_reports.h"
