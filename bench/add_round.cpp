// Adds one dip round to a data folder, as the program would: for every tank of the site a reading
// now, 3 mm below its latest one, with that dip's volume from the tank's chart. For timing what
// a publish costs after a day's work (bench/time_publish.sh).
//   add_round DATA_DIR

#include "data/models.h"
#include "data/storage.h"
#include "data/store.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    using namespace korvane;
    if (argc != 2) {
        std::fputs("usage: add_round DATA_DIR\n", stderr);
        return 2;
    }
    std::string whyNot;
    auto store = AppStore::open(PrefsBackend::open(argv[1], &whyNot, "add_round"));
    int added = 0;
    for (const Tank* tank : store->activeTanks()) {
        const Reading* latest = store->latestReading(tank->id);
        if (latest == nullptr)
            continue;
        Reading reading = *latest;
        reading.id = newId();
        reading.at = Clock::now();
        reading.createdAt = reading.at;
        reading.editedAt.reset();
        reading.editReason.clear();
        reading.tag.clear();
        reading.versions = {};
        reading.dip = latest->dip > 3 ? latest->dip - 3 : latest->dip;
        if (const auto volume = tank->volumeAt(static_cast<double>(reading.dip)).volume)
            reading.vol = *volume;
        store->addReading(reading);
        ++added;
    }
    std::printf("added %d readings\n", added);
    return 0;
}
