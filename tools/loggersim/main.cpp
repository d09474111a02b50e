// vrx-loggersim: a simulated Varnex logger on a pseudo-terminal (see --help).
#include <clocale>

#include "Options.h"
#include "Simulator.h"

int main(int argc, char **argv) {
    std::setlocale(LC_ALL, "C");
    loggersim::Options opt;
    switch (loggersim::parseOptions(argc, argv, opt)) {
        case loggersim::ParseResult::Exit:
            return 0;
        case loggersim::ParseResult::Error:
            return 2;
        case loggersim::ParseResult::Run:
            break;
    }
    loggersim::Simulator sim(opt);
    return sim.run();
}
