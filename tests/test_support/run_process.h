/*
 * Spawns a child over three pipes and serves them from one poll loop until both output streams
 * end, then reaps the child and decodes its status. Failure to make the pipes or to spawn throws,
 * while a child that fails is reported only through its status. There is no timeout, and a
 * grandchild that inherited the output keeps the call waiting. SIGPIPE stays ignored in the
 * calling process afterwards.
 */
#pragma once

// Runs a program with given standard input and extra environment, and collects its exit status,
// standard output and standard error. Header-only, for the tests of both programs.

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// POSIX leaves this declaration to the program; inside the namespace it would name another
// variable.
extern char** environ;

namespace lumvexa::testing {

struct ProcessOutput {
    int status = -1; // exit status, or 128 + signal
    std::string out;
    std::string err;
};

// `environment` entries are "NAME=value" (added or replacing) or "NAME" (removed); the last entry
// for a name wins.
inline ProcessOutput run_process(std::vector<std::string> const& argv, std::string const& input = {},
    std::vector<std::string> const& environment = {}, std::string const& working_dir = {})
{
    ::signal(SIGPIPE, SIG_IGN); // a child that stops reading must not kill the test
    std::vector<std::string> env_strings;
    for (char** e = environ; *e; ++e) {
        std::string const entry = *e;
        std::string const name = entry.substr(0, entry.find('='));
        bool overridden = false;
        // Without a '=' find gives npos and substr takes the whole entry, so "NAME" and
        // "NAME=value" both yield the name.
        for (auto const& change : environment)
            overridden |= change.substr(0, change.find('=')) == name;
        if (!overridden)
            env_strings.push_back(entry);
    }
    for (size_t i = 0; i < environment.size(); ++i) {
        std::string const& change = environment[i];
        std::string const name = change.substr(0, change.find('='));
        // With "A=1" then "A=2" only the second is added; with "A=1" then "A" neither is, and A
        // stays unset.
        bool const replaced_later = std::any_of(environment.begin() + static_cast<std::ptrdiff_t>(i) + 1, environment.end(),
            [&](std::string const& later) { return later.substr(0, later.find('=')) == name; });
        if (change.find('=') != std::string::npos && !replaced_later)
            env_strings.push_back(change);
    }
    // These point into the strings' own buffers, so the string vectors must not change from here
    // until the spawn.
    std::vector<char*> env_pointers, arg_pointers;
    for (auto& e : env_strings)
        env_pointers.push_back(e.data());
    env_pointers.push_back(nullptr);
    std::vector<std::string> args = argv;
    for (auto& a : args)
        arg_pointers.push_back(a.data());
    arg_pointers.push_back(nullptr);

    int in_pipe[2], out_pipe[2], err_pipe[2];
    // Without close-on-exec the child would keep the write end of its own input and never see it
    // end. The copies made by dup2 lack the flag and survive.
    if (::pipe2(in_pipe, O_CLOEXEC) || ::pipe2(out_pipe, O_CLOEXEC) || ::pipe2(err_pipe, O_CLOEXEC))
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
    if (!working_dir.empty())
        posix_spawn_file_actions_addchdir_np(&actions, working_dir.c_str());
    pid_t pid;
    // No PATH search: argv must not be empty and its first entry is a path, resolved after the
    // change of directory.
    int const spawned = posix_spawn(&pid, arg_pointers[0], &actions, nullptr, arg_pointers.data(), env_pointers.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(in_pipe[0]);
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    if (spawned != 0)
        throw std::runtime_error("spawn failed");

    ProcessOutput result;
    size_t written = 0;
    int in_fd = in_pipe[1];
    if (input.empty()) {
        ::close(in_fd);
        in_fd = -1;
    }
    int out_fd = out_pipe[0], err_fd = err_pipe[0];
    while (out_fd >= 0 || err_fd >= 0) {
        // poll skips negative descriptors, so a closed stream keeps its slot and reports nothing.
        pollfd fds[3] = { { out_fd, POLLIN, 0 }, { err_fd, POLLIN, 0 }, { in_fd, POLLOUT, 0 } };
        if (::poll(fds, 3, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            int& fd = i == 0 ? out_fd : err_fd;
            // Any event counts: a hang-up can come without POLLIN, and only the read then shows
            // the end.
            if (fd >= 0 && fds[i].revents) {
                char buffer[65536];
                ssize_t const count = ::read(fd, buffer, sizeof buffer);
                if (count <= 0) {
                    ::close(fd);
                    fd = -1;
                } else {
                    (i == 0 ? result.out : result.err).append(buffer, static_cast<size_t>(count));
                }
            }
        }
        if (in_fd >= 0 && fds[2].revents) {
            ssize_t const count = ::write(in_fd, input.data() + written, input.size() - written);
            if (count > 0)
                written += static_cast<size_t>(count);
            // A failed write means the child stopped reading; the rest of the input is dropped
            // without an error.
            if (count < 0 || written == input.size()) {
                ::close(in_fd);
                in_fd = -1;
            }
        }
    }
    // Still open if the child ended its output before taking all its input.
    if (in_fd >= 0)
        ::close(in_fd);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Without wait options a reaped child has either exited or been killed: signal 9 gives 137.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

} // namespace lumvexa::testing
