// The store's kill test: a writer process changes the store (best times set, now and then everything
// removed) and reports each change once the store has returned from it; it is killed with SIGKILL at a
// random moment. The file must then read back, without a damaged-file warning, as exactly the last
// reported state or the state of the change that was being written. Several hundred kills in a row, each
// writer starting from what the last one left.
//   store_kill [--runs N] [--seed S]
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/core/Log.h"
#include "common/store/KeyValueStore.h"

namespace {

using State = std::map<std::string, int>;

std::string Key(int k) { return "Level " + std::to_string(k / 5) + "-" + std::to_string(k % 5) + "Time"; }

// The writer's n-th change in run r, the same in the writer and in the checker.
struct Change {
    bool clear = false;
    std::string key;
    int value = 0;
};
Change NthChange(unsigned seed, int run, long n) {
    std::mt19937 rng(seed * 7919u + unsigned(run) * 104729u + unsigned(n));
    Change c;
    c.clear = rng() % 60 == 0;
    c.key = Key(int(rng() % 40));
    c.value = int(rng() % 400) - 1;
    return c;
}
void Apply(const Change& c, State& s) {
    if (c.clear)
        s.clear();
    else
        s[c.key] = c.value;
}

bool Matches(const nf::KeyValueStore& store, const State& s) {
    if (store.size() != s.size()) return false;
    for (auto& [k, v] : s)
        if (!store.HasKey(k) || store.GetInt(k, v + 1) != v) return false;
    return true;
}

int warnings = 0;

}  // namespace

int main(int argc, char** argv) {
    int runs = 300;
    unsigned seed = 1;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string_view a = argv[i];
        if (a == "--runs") runs = std::atoi(argv[i + 1]);
        if (a == "--seed") seed = unsigned(std::strtoul(argv[i + 1], nullptr, 10));
    }
    nf::log::SetEchoToStderr(false);
    nf::log::SetSink(
        [](nf::log::Level level, std::string_view line, void*) {
            if (level >= nf::log::Level::Warning) {
                ++warnings;
                std::fprintf(stderr, "store_kill: %.*s\n", int(line.size()), line.data());
            }
        },
        nullptr);

    const auto dir =
        std::filesystem::temp_directory_path() / ("netfold-store-kill-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "progress.store").string();

    State state;  // what the file holds after the last run
    {
        nf::KeyValueStore store(path);
        for (int k = 0; k < 40; k += 7) {
            store.SetInt(Key(k), 30 + k);
            state[Key(k)] = 30 + k;
        }
    }
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> delayMicros(0, 20000);
    int failures = 0, inFlight = 0, atLastAck = 0;
    long acknowledged = 0;

    for (int r = 0; r < runs; ++r) {
        int acks[2];
        if (::pipe(acks) != 0) return 2;
        pid_t pid = ::fork();
        if (pid < 0) return 2;
        if (pid == 0) {
            ::close(acks[0]);
            nf::KeyValueStore store(path);
            for (long n = 1;; ++n) {
                Change c = NthChange(seed, r, n);
                if (c.clear)
                    store.DeleteAll();
                else
                    store.SetInt(c.key, c.value);
                // Acknowledged: the store has returned, so this change must survive the kill.
                if (::write(acks[1], &n, sizeof n) != sizeof n) std::_Exit(3);
            }
        }
        ::close(acks[1]);
        long first = 0;
        const bool started = ::read(acks[0], &first, sizeof first) == sizeof first;
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(rng)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        long last = first, n = 0;
        while (::read(acks[0], &n, sizeof n) == sizeof n) last = n;
        ::close(acks[0]);
        if (!started || !WIFSIGNALED(status)) {
            std::fprintf(stderr, "store_kill: run %d: the writer %s\n", r,
                         started ? "stopped before it was killed" : "never finished a change");
            ++failures;
            continue;
        }
        acknowledged += last;

        State ack = state;
        for (long i = 1; i <= last; ++i) Apply(NthChange(seed, r, i), ack);
        State next = ack;
        Apply(NthChange(seed, r, last + 1), next);

        const int warningsBefore = warnings;
        nf::KeyValueStore store(path);
        if (warnings != warningsBefore) {
            std::fprintf(stderr, "store_kill: run %d: the store was damaged\n", r);
            ++failures;
        }
        if (Matches(store, ack)) {
            ++atLastAck;
            state = ack;
        } else if (Matches(store, next)) {
            ++inFlight;
            state = next;
        } else {
            std::fprintf(stderr, "store_kill: run %d: the file holds neither change %ld nor %ld\n", r, last,
                         last + 1);
            ++failures;
            break;
        }
        // Nothing moved aside, ever.
        for (auto& e : std::filesystem::directory_iterator(dir))
            if (e.path().filename().string().find("corrupt") != std::string::npos) {
                std::fprintf(stderr, "store_kill: run %d: a copy was moved aside\n", r);
                ++failures;
            }
    }
    std::filesystem::remove_all(dir);
    std::printf(
        "store kill test: %d kills, %ld acknowledged changes; the file read back as the last acknowledged "
        "state %d times and as the change being written %d times; %d faults\n",
        runs, acknowledged, atLastAck, inFlight, failures);
    return failures == 0 ? 0 : 1;
}
