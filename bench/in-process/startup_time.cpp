// SPDX-FileCopyrightText: 2026 The VX-Clackon! developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Start-up time: from spawning the game to the first presented frame of its first banner.
#include "BenchClock.h"
#include "platform/SystemPlatform.h"
#include "present/Fonts.h"
#include "round/frmClackon.h"
#include "sound/CueOutput.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Passed to posix_spawn so each child inherits the variables main sets first, QT_QPA_PLATFORM and
// SDL_AUDIODRIVER included.
extern char **environ;

namespace {

// The game's own window, which reports the moment its first frame is presented.
class TimedWindow final : public vx::frmClackon {
public:
    using frmClackon::frmClackon;
    // The first refresh prints the time right after the base refresh returns, flushes, and ends
    // the child at once with _Exit; the return is never reached.
    bool refresh() override
    {
        const bool ok = frmClackon::refresh();
        std::printf("%lld\n", monotonicNs());
        std::fflush(stdout);
        std::_Exit(0);
        return ok;
    }
};

int child(int argc, char **argv)
{
    QApplication app(argc, argv);
    vx::installFontSubstitutions();
    vx::SystemPlatform platform(std::make_unique<vx::CueOutput>());
    TimedWindow form(platform);
    // Form_Load is expected to reach refresh and exit there, so returning 1 means no frame was
    // presented.
    form.Form_Load();
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (argc > 1 && std::strcmp(argv[1], "--child") == 0)
        return child(argc, argv);

    const int runs = 15;
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        int fds[2];
        if (pipe(fds) != 0)
            return 1;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's stdout becomes the pipe's write end, and the child does not keep the read
        // end.
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        char childFlag[] = "--child";
        char *args[] = {argv[0], childFlag, nullptr};
        pid_t pid = 0;
        // Taken just before the spawn; the child prints from the same clock, so the difference
        // spans spawn to first frame.
        const long long t0 = monotonicNs();
        if (posix_spawn(&pid, argv[0], &actions, nullptr, args, environ) != 0)
            return 1;
        posix_spawn_file_actions_destroy(&actions);
        // Closing the parent's write end lets read return 0 if the child dies without printing,
        // which the n <= 0 check then rejects.
        close(fds[1]);
        char buf[64] = {};
        const ssize_t n = read(fds[0], buf, sizeof buf - 1);
        close(fds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        if (n <= 0)
            return 1;
        // For example, if the child prints t0 + 180000000 ns, this run records 180 ms.
        ms.push_back((std::atoll(buf) - t0) / 1e6);
    }
    // With 15 sorted runs, ms[7] is the median.
    std::sort(ms.begin(), ms.end());
    std::printf("| measure | runs | median ms | min ms | max ms | goal |\n|---|---|---|---|---|---|\n");
    std::printf("| start-up to first banner frame (%s) | %d | %.1f | %.1f | %.1f | <= 300 |\n",
                std::getenv("QT_QPA_PLATFORM"), runs, ms[ms.size() / 2], ms.front(), ms.back());
    return 0;
}
