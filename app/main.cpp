// The viewer's entry point.
#include "app/MainWindow.h"

int main(int argc, char** argv) {
    return runViewer(argc, argv);
}
