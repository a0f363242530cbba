#include "support/run_vistrel.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "support/temp_dir.h"

#ifndef VISTREL_EXE
#define VISTREL_EXE "vistrel"
#endif

namespace vistrel::testing {

run_result run_vistrel(const std::vector<std::string>& args) {
    char out_name[] = "/tmp/vistrel-out-XXXXXX";
    char err_name[] = "/tmp/vistrel-err-XXXXXX";
    const int out_fd = mkstemp(out_name);
    const int err_fd = mkstemp(err_name);
    if (out_fd < 0 || err_fd < 0) throw std::runtime_error("mkstemp failed");

    std::vector<char*> argv;
    std::string exe = VISTREL_EXE;
    argv.push_back(exe.data());
    std::vector<std::string> copies = args;
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        const int null_fd = open("/dev/null", O_RDONLY);
        dup2(null_fd, 0);
        dup2(out_fd, 1);
        dup2(err_fd, 2);
        // No display: a run without a command must not open a window here.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("QT_QPA_PLATFORM");
        execv(argv[0], argv.data());
        _exit(127);
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    close(out_fd);
    close(err_fd);
    run_result result;
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    result.out = read_file(out_name);
    result.err = read_file(err_name);
    std::remove(out_name);
    std::remove(err_name);
    return result;
}

}  // namespace vistrel::testing
