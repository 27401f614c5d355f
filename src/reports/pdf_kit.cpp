#include "reports/pdf_kit.h"
