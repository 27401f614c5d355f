// `korvane publish` in a build without the PostgreSQL client library.

#include "cli/commands.h"

namespace korvane::cli {

int runPublish(Args) {
    throw IoError("not available in this build (it was made without the PostgreSQL client "
                  "library)");
}

} // namespace korvane::cli
