/*
 * Hands the arguments after the program name to the render command.
 */
#include <string>
#include <vector>

#include "RenderCommand.h"

int main(int argc, char** argv) {
    return padchorus::runRenderCommand(std::vector<std::string>(argv + 1, argv + argc));
}
