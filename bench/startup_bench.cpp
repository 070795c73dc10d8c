// Cold start to the first drawn frame: the game started on its first scene, drawing one frame and
// leaving, next to a bare SDL + GL ES program that opens its window, clears one frame and leaves
// (bench/bare/bare_window.cpp, built beside this one), measured in the same run, the median of 15 starts
// each. Off-screen always; under a display too when DISPLAY is set (for example through xvfb-run).
// Goal: the game within 2 times the bare program. Also shown: the start to the title on the screen
// (the splash's frame, then the title's), which has no goal of its own but says what the child waits.
//
//     startup_bench [SCENE]      default: the game's own first scene
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

double RunSeconds(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::fflush(stdout);  // or the child would print what is still buffered here
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? s : -1;
}

double Median(std::vector<std::string> argv, int runs) {
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        double s = RunSeconds(argv);
        if (s < 0) return -1;
        t.push_back(s);
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path here = std::filesystem::canonical("/proc/self/exe").parent_path();
    const std::string game = (here / "netfold").string(), bare = (here / "bare_window").string();
    const std::string data = (std::filesystem::temp_directory_path() / "netfold-startup-bench").string();
    std::vector<std::string> modes = {"--offscreen"};
    if (std::getenv("DISPLAY")) modes.push_back("--windowed");
    double load[1] = {-1};
    getloadavg(load, 1);
    std::printf(
        "cold start to the first drawn frame (median of 15 starts; load average %.1f on %ld cores, "
        "other programs slow both sides):\n",
        load[0], sysconf(_SC_NPROCESSORS_ONLN));
    for (const std::string& mode : modes) {
        auto gameRun = [&](const char* frames) {
            std::vector<std::string> a = {game, mode, "--frames", frames, "--no-audio", "--data-dir", data};
            if (argc > 1) a.insert(a.end(), {"--scene", argv[1]});
            return a;
        };
        const std::vector<std::string> gameArgs = gameRun("1");
        std::vector<std::string> bareArgs = {bare};
        if (mode == "--offscreen") bareArgs.push_back("--offscreen");
        Median(gameArgs, 2);  // the first start of all reads the files from disk
        double g = Median(gameArgs, 15), b = Median(bareArgs, 15);
        if (g < 0 || b < 0) {
            std::printf("  %-12s a start failed (game %s, bare %s)\n", mode.c_str(), g < 0 ? "failed" : "ok",
                        b < 0 ? "failed" : "ok");
            continue;
        }
        std::printf("  %-12s game %6.1f ms, bare SDL + GL ES window %6.1f ms: x%.2f (goal: at most x2)\n",
                    mode.c_str(), g * 1e3, b * 1e3, g / b);
        if (argc <= 1) {
            const double title = Median(gameRun("2"), 15);  // the splash's frame and the title's
            if (title > 0)
                std::printf("  %-12s the title on the screen after %6.1f ms: x%.2f the bare window\n", "",
                            title * 1e3, title / b);
        }
    }
    return 0;
}
