// The simulator's build identity, printed by shuohe-sim --version.
extern const char kSimVersion[] = "shuohe-sim 1";
