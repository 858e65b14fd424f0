#pragma once
// The pseudo-terminal of a connection and the process on its slave side:
// the user's shell (runner) or login (daemon), the login records, and the
// end of the connection.

#include <cstdio>
#include <string>
#include <vector>

namespace qorrunterm {

struct Connection;

int getpty(Connection& conn);
void startslave(Connection& conn, const char* host, int level, const char* user_name);
void init_env();

// The words login is started with: "login", "-h", the peer, and when the
// client named a user (an acceptable name), "--", the user and then every
// environment string. TERM travels in the environment.
std::vector<std::string> login_words(const char* host, const char* user, char** environment);

// The runner's command: the -e words or the user's shell, its path, and
// the first word as a login shell ("-sh") with -ls.
struct ShellCommand {
    std::string path;
    std::vector<std::string> words;
};
ShellCommand shell_command(char** e_words, const char* user_shell, bool login_shell);

// Ends the connection: the login record is marked dead, the master closed
// (the kernel hangs the slave up), the connection shut down. Every end
// exits with status 1, however the session ended: an internet service
// daemon's status is read by no peer.
[[noreturn]] void cleanup(Connection& conn);

void dumpfd(const char* label);
void fperror(FILE* stream, const char* label);
int gettbsize();
std::vector<int> open_descriptors();

}  // namespace qorrunterm
