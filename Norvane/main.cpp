/*
 * Passes the process arguments to NorvaneApp::main and returns its result as exit code.
 */
#include "Norvane/window/NorvaneApp.h"

int main(int argc, char** argv) { return norvane::NorvaneApp::main(argc, argv); }
