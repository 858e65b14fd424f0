/*
 * Program entry: passes argc and argv to rex::RunShell and returns its result.
 */
#include "winshell/rex/rex_shell.h"

int main(int argc, char** argv) { return rex::RunShell(argc, argv); }
