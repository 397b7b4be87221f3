// The program a host starts; the run itself lives in the app library.
#include "app/plugin_entry.h"

int main(int argc, char** argv) {
    return vela::RunPlugin(argc, argv);
}
