// The program a host starts; the run itself lives in the app library.
#include "app/plugin_entry.h"

int main() {
    return vela::RunPlugin();
}
