// A child process works on a real database and is killed with SIGKILL at random moments. After
// every kill the data must load cleanly and hold every operation that had returned, and no
// operation half-done.

#include "data/store.h"
#include "support/records.h"

#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <poll.h>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace korvane {
namespace {

namespace fs = std::filesystem;

const DateTime kFixedNow = DateTime::local(2025, 1, 1, 12);

Reading makeReading(const std::string& id, const std::string& tankId, int index) {
    Reading r = records::reading(id, tankId,
                                 kFixedNow.addMicros(static_cast<std::int64_t>(index) * 60'000'000),
                                 20000 + index * 10.0, 950.5, 15 + index % 7);
    r.dip = 1000 + index;
    return r;
}

// Operation number `i` of a fixed sequence mixing every kind of change, including receipts
// (two keys) and restores (every key at once).
void runOperation(AppStore& store, int i) {
    const std::string n = std::to_string(i);
    const std::string tankId = "t" + std::to_string(i % 3);
    if (i == 0) {
        store.savePlant(records::plant("p", "Crash Test Ltd"));
    } else if (i <= 3) {
        store.saveTank(records::tank("t" + std::to_string(i - 1), "p"));
    } else if (i % 10 == 5) {
        store.saveReceipt(records::receipt("c" + n, "p", tankId, "b" + n, "a" + n),
                          makeReading("a" + n, tankId, i), makeReading("b" + n, tankId, i));
    } else if (i % 20 == 15) {
        if (const Receipt* receipt = store.receiptById("c" + std::to_string(i - 10)))
            store.deleteReceipt(*receipt);
    } else if (i % 10 == 7) {
        if (const Reading* r = store.readingById(tankId, "r" + std::to_string(i - 3))) {
            Reading edited = *r;
            edited.temp += 0.25;
            edited.editReason = "corrected " + n;
            store.updateReading(edited);
        }
    } else if (i % 10 == 9) {
        if (const Reading* r = store.readingById(tankId, "r" + std::to_string(i - 6)))
            store.deleteReading(*r);
    } else if (i % 40 == 38) {
        BackupInfo info = BackupInfo::parse(store.exportBackup());
        info.readings["t1"].push_back(makeReading("x" + n, "t1", i));
        info.readings["t2"].clear();
        store.restoreBackup(info);
    } else {
        store.addReading(makeReading("r" + n, tankId, i));
    }
}

[[noreturn]] void childLoop(const fs::path& folder, int firstOperation, int ackFd) {
    // The child ends with _exit, so the scope never has to end.
    const SeamScope clock = Clock::seam().replace([] { return kFixedNow; });
    auto store = AppStore::open(PrefsBackend::open(folder));
    for (int i = firstOperation;; ++i) {
        runOperation(*store, i);
        if (write(ackFd, &i, sizeof i) != sizeof i)
            _exit(3);
    }
}

// A whole number from the environment, or `fallback` when the variable is unset; anything else
// in it stops the test, so that a mistyped replay does not quietly run something else.
std::uint64_t numberFromEnvironment(const char* name, std::uint64_t fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0')
        return fallback;
    std::uint64_t value = 0;
    const char* end = text + std::strlen(text);
    const auto [at, error] = std::from_chars(text, end, value);
    if (error != std::errc() || at != end)
        throw std::invalid_argument(std::string(name) + " is not a whole number: " + text);
    return value;
}

// Every acknowledgement the child managed to send; the last one is the last finished operation.
int lastAcknowledged(int fd, int before) {
    int last = before;
    int value = 0;
    while (read(fd, &value, sizeof value) == sizeof value)
        last = value;
    return last;
}

TEST(CrashSafety, KilledMidOperationLosesNothingThatReturned) {
    // CI runs the usual number of rounds; scripts/stress runs many more. Each run kills at other
    // moments, and a failure names the seed that replays it.
    const auto rounds = static_cast<int>(numberFromEnvironment("KORVANE_CRASH_ROUNDS", 60));
    const auto seed = static_cast<std::uint32_t>(
        numberFromEnvironment("KORVANE_CRASH_SEED", std::random_device{}()));
    std::printf("crash safety: %d rounds, KORVANE_CRASH_SEED=%u\n", rounds, seed);
    std::fflush(stdout); // before the children share the buffer
    SCOPED_TRACE("KORVANE_CRASH_SEED=" + std::to_string(seed));
    const fs::path folder =
        fs::temp_directory_path() / ("korvane-crash-" + std::to_string(getpid()));
    fs::remove_all(folder);
    const SeamScope clock = Clock::seam().replace([] { return kFixedNow; });
    const SeamScope log =
        diagnosticLogSeam().replace([](const std::string& line) { ADD_FAILURE() << line; });

    // The same sequence in memory gives the state after each number of operations.
    auto model = AppStore::open(std::make_unique<MemoryBackend>());
    int modelled = 0;
    std::vector<std::string> states{model->exportBackup()};
    auto stateAfter = [&](int count) -> const std::string& {
        while (modelled < count) {
            runOperation(*model, modelled++);
            states.push_back(model->exportBackup());
        }
        return states[static_cast<std::size_t>(count)];
    };

    std::mt19937 rng(seed);
    int done = 0; // operations known to be stored
    for (int round = 0; round < rounds; ++round) {
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipeFds[0]);
            childLoop(folder, done, pipeFds[1]);
        }
        close(pipeFds[1]);

        // Let it finish a few operations, then kill it at a random moment of the next ones.
        const int waitFor = std::uniform_int_distribution<int>(0, 6)(rng);
        int acknowledged = done - 1;
        for (int k = 0; k < waitFor; ++k) {
            pollfd p{pipeFds[0], POLLIN, 0};
            ASSERT_GT(poll(&p, 1, 10'000), 0) << "the child stopped answering";
            int value = 0;
            ASSERT_EQ(read(pipeFds[0], &value, sizeof value), static_cast<ssize_t>(sizeof value));
            acknowledged = value;
        }
        usleep(std::uniform_int_distribution<useconds_t>(0, 4000)(rng));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself, status " << status;
        acknowledged = lastAcknowledged(pipeFds[0], acknowledged);
        close(pipeFds[0]);

        const int returned = acknowledged + 1;
        auto store = AppStore::open(PrefsBackend::open(folder));
        ASSERT_TRUE(store->persistent());
        ASSERT_FALSE(store->loadProblem()) << store->loadProblem()->error;
        const std::string stored = store->exportBackup();
        // The operation under way when the kill came is either wholly there or wholly absent.
        if (stored == stateAfter(returned)) {
            done = returned;
        } else {
            ASSERT_EQ(stored, stateAfter(returned + 1))
                << "round " << round << ": the data matches neither " << returned << " nor "
                << returned + 1 << " operations";
            done = returned + 1;
        }
    }
    EXPECT_GT(done, rounds);

    fs::remove_all(folder);
}

} // namespace
} // namespace korvane
