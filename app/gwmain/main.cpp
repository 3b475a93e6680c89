#include "app/gwmain/start_up.h"

int main() { gw::gwmain::run(); }
