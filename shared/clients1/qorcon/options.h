// The relay's command line: the option record, its parser and the usage
// and version texts.
#pragma once

namespace qorcon {

// One option: how often it was given and, when it takes a value, the last one.
struct con_opt {
    int count;
    const char* value;
};

struct con_opts {
    con_opt b;  // relay buffer size (no option letter)
    con_opt d;  // -d: the pty operand is a spool path to create
    con_opt h;  // -h
    con_opt l;  // -l level
    con_opt p;  // -p pid file
    con_opt r;  // -r retries
    con_opt s;  // -s stty arguments
    con_opt t;  // shown in the options debug line only
    con_opt v;  // -v
    con_opt w;  // -w seconds between connection attempts
    const char* rhost;
    const char* port;
    const char* pty;
    int daemon;
    const char* prog;
};

// The record with every default of interactive mode.
con_opts default_opts();

// Parses the command line into `opts`; -1 on an unknown option or a
// missing value (after the error message and the usage text).
int cmdline(int argc, char** argv, con_opts* opts);

// Usage and version texts, each in one gathered write; the descriptor.
int print_version(int fd, const char* program);
int print_usage(int fd, const char* program, int daemon);

// True when every character is a decimal digit (an empty text counts).
int numstring(const char* text);

}  // namespace qorcon
