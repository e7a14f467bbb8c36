/*
 * Program entry: passes the arguments to RunStudio and returns its exit code.
 */
#include "ui/workspace/studio_application.h"

int main(int argc, char** argv) {
    return qv::RunStudio(argc, argv);
}
