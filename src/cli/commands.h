#pragma once

// The subcommands of korvane. Each receives the arguments after its own name, returns the exit
// status, and throws UsageError or IoError for the one-line failures that end with status 2.

#include "cli/command_line.h"

namespace korvane::cli {

int runCalc(Args args);
int runChart(Args args);
int runTable(Args args);

// `korvane calc --csv`, reached through runCalc; `defaultWcfOffset` applies to lines without
// their own offset.
int runCalcCsv(double defaultWcfOffset);

} // namespace korvane::cli
