#include "reports/pdf_reports.h"
