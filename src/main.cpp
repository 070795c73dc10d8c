#include "common/app/App.h"

int main(int argc, char** argv) { return nf::RunApp(argc, argv); }
