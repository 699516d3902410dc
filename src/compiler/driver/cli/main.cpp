/*
 * Hands the arguments to program_main, with ZOQ_GUI_BUILD turned into a bool.
 */
#include "driver/cli/program_main.h"

int main(int argc, char** argv) { return ZOQ::Compiler::program_main(argc, argv, ZOQ_GUI_BUILD != 0); }
