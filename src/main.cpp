// Program entry; the start-up sequence lives in startup/.
#include "startup/program.h"

int main(int argc, char** argv) { return tw::startup::ProgramMain(argc, argv); }
