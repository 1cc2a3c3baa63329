// Program entry: hands the arguments to the SDK and runs the application.
#include "app/app.h"

int main(int argc, char** argv) { return runProgram(argc, argv); }
