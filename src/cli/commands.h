#pragma once

// The subcommands of korvane. Each receives the arguments after its own name, returns the exit
// status, and throws UsageError or IoError for the one-line failures that end with status 2, or
// InputRejected for the one-line findings that end with status 1.

#include "cli/command_line.h"

namespace korvane::cli {

int runBackup(Args args);
int runCalc(Args args);
int runChart(Args args);
int runData(Args args);
int runDemo(Args args);
int runHistory(Args args);
int runPublish(Args args);
int runReport(Args args);
int runStock(Args args);
int runTable(Args args);

// `korvane calc --csv`, reached through runCalc; `defaultWcfOffset` applies to lines without
// their own offset.
int runCalcCsv(double defaultWcfOffset);

} // namespace korvane::cli
