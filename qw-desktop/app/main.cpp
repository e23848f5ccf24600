/*
 * Hands the command line to run_quenwick and returns its result.
 */
#include "qw/start_up.hpp"

int main(int argc, char** argv) {
    return qw::run_quenwick(argc, argv);
}
