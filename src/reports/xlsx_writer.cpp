#include "reports/xlsx_writer.h"
