// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/run_vistrel.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "support/temp_dir.h"

#ifndef VISTREL_EXE
#define VISTREL_EXE "vistrel"
#endif

namespace vistrel::testing {

namespace {

// The user's state and runtime folders of the runs, one pair per user below a folder of this
// test process's own, so that no run's journal or lock file lands in a real home or /run.
std::string user_folders_root() {
    static const std::string root = [] {
        char made[] = "/tmp/vistrel-users-XXXXXX";
        if (mkdtemp(made) == nullptr) throw std::runtime_error("mkdtemp failed");
        chmod(made, 0755);
        return std::string(made);
    }();
    static const struct remover {
        ~remover() {
            std::error_code ignored;
            std::filesystem::remove_all(root, ignored);
        }
    } remove_at_exit;
    return root;
}

// The environment `environ` with the changes of run_options::environment made in their order:
// "NAME=VALUE" sets NAME, "NAME" alone unsets it.
std::vector<std::string> changed_environment(const std::vector<std::string>& changes) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
    for (const std::string& change : changes) {
        const std::string name = change.substr(0, change.find('='));
        std::erase_if(environment, [&](const std::string& entry) {
            return entry.size() > name.size() && entry[name.size()] == '=' &&
                   entry.compare(0, name.size(), name) == 0;
        });
        if (change.size() > name.size()) environment.push_back(change);
    }
    return environment;
}

}  // namespace

std::string runtime_folder_of(uid_t user) {
    return user_folders_root() + "/" + std::to_string(user) + "/run";
}

std::string state_folder_of(uid_t user) {
    return user_folders_root() + "/" + std::to_string(user) + "/state";
}

running_vistrel::running_vistrel(const std::vector<std::string>& args, const run_options& options) {
    char out_name[] = "/tmp/vistrel-out-XXXXXX";
    char err_name[] = "/tmp/vistrel-err-XXXXXX";
    out_fd_ = mkstemp(out_name);
    err_fd_ = mkstemp(err_name);
    if (out_fd_ < 0 || err_fd_ < 0) throw std::runtime_error("mkstemp failed");
    out_name_ = out_name;
    err_name_ = err_name;

    std::vector<std::string> copies = options.program;
    if (copies.empty()) copies.push_back(VISTREL_EXE);
    copies.insert(copies.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);

    // Everything the child needs is made here: between fork and exec a child of a process with
    // threads (the window's tests have Qt's) may only make system calls, since another thread
    // may have held the allocator's or the environment's lock at the fork.
    const bool dropping = options.as_nobody && geteuid() == 0;
    const uid_t user = dropping ? nobody_uid : geteuid();
    const gid_t group = dropping ? nobody_gid : getegid();
    // The user's state and runtime folders below the tests' own, made as the user's own, as a
    // session makes them.
    const std::string home = user_folders_root() + "/" + std::to_string(user);
    const std::string state = home + "/state", runtime = home + "/run";
    // No display: a run without a command must not open a window here.
    std::vector<std::string> changes = {"XDG_STATE_HOME=" + state, "XDG_RUNTIME_DIR=" + runtime,
                                        "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    changes.insert(changes.end(), options.environment.begin(), options.environment.end());
    std::vector<std::string> environment = changed_environment(changes);
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    pid_ = fork();
    if (pid_ == 0) {
        const int null_fd = open("/dev/null", O_RDONLY);
        dup2(null_fd, 0);
        const int out_fd = options.standard_output.empty()
                               ? out_fd_
                               : open(options.standard_output.c_str(), O_WRONLY | O_NOCTTY);
        dup2(out_fd, 1);
        const int err_fd = options.standard_error.empty()
                               ? err_fd_
                               : open(options.standard_error.c_str(), O_WRONLY | O_NOCTTY);
        dup2(err_fd, 2);
        for (const std::string* folder : {&home, &state, &runtime}) {
            mkdir(folder->c_str(), 0700);
            if (chown(folder->c_str(), user, group) != 0) _exit(124);
        }
        if (options.file_size_limit >= 0) {
            if (options.size_signal_ignored) signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{static_cast<rlim_t>(options.file_size_limit),
                               static_cast<rlim_t>(options.file_size_limit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (options.memory_limit >= 0) {
            const rlimit limit{static_cast<rlim_t>(options.memory_limit),
                               static_cast<rlim_t>(options.memory_limit)};
            setrlimit(RLIMIT_AS, &limit);
        }
        // A run ended by SIGQUIT must leave no core file among the files a test counts.
        const rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        if (dropping) {
            if (setgroups(0, nullptr) != 0 || setgid(nobody_gid) != 0 || setuid(nobody_uid) != 0)
                _exit(126);
        }
        if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) _exit(125);
        if (options.own_process_group) setpgid(0, 0);
        if (options.deadline_seconds > 0) alarm(static_cast<unsigned>(options.deadline_seconds));
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // In the parent too, so that a kill of the group right after the start finds it.
    if (pid_ > 0 && options.own_process_group) setpgid(pid_, pid_);
}

run_result running_vistrel::finish() {
    run_result result;
    if (pid_ < 0) return result;
    int wstatus = 0;
    waitpid(pid_, &wstatus, 0);
    pid_ = -1;
    close(out_fd_);
    close(err_fd_);
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    result.signal = WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0;
    result.out = read_file(out_name_);
    result.err = read_file(err_name_);
    std::remove(out_name_.c_str());
    std::remove(err_name_.c_str());
    return result;
}

running_vistrel::~running_vistrel() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        finish();
    }
}

run_result run_vistrel(const std::vector<std::string>& args, const run_options& options) {
    running_vistrel child(args, options);
    return child.finish();
}

}  // namespace vistrel::testing
