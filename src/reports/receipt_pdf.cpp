#include "reports/receipt_pdf.h"
