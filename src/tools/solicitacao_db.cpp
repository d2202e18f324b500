#include <iostream>

#include "Console.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return runConsole(args, std::cin, std::cout, std::cerr);
}
