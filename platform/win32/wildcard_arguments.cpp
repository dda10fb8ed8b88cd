// Expand wildcards in the arguments as a POSIX shell would: cmd.exe leaves
// "korvane-convert *.wfm" to the program. The C runtime's start-up code reads
// this flag before main().
extern "C" {
int _dowildcard = -1;
}
