// DUMPEX: the program's entry point; all the work is in the dumpex library.
#include "dumpex/dumpex.h"

int main(int count, char** arguments) {
  dumpex::RunDumpex(count, arguments);
}
