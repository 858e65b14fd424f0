// A fake login for the TELNET daemon's tests, laid over the system's login
// in a private mount namespace. It records its words and environment in
// /tmp/fake_login.out (the namespace's own /tmp), one per line, then runs
// /bin/sh on the terminal so that a session can go on.
#include <unistd.h>

#include <fstream>

extern char** environ;

int main(int argc, char** argv) {
    {
        std::ofstream out("/tmp/fake_login.out");
        out << "argc " << argc << "\n";
        for (int i = 0; i < argc; ++i) out << "arg " << argv[i] << "\n";
        for (char** e = environ; *e; ++e) out << "env " << *e << "\n";
        out << "end\n";
    }
    ::execl("/bin/sh", "sh", static_cast<char*>(nullptr));
    return 127;
}
