#include "cli/FullFrontEnd.h"

#include "cli/CliMain.h"
#include "libraries/SharedLibrary.h"
#include "platform/CommandLineStart.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

using TCliMain = decltype(&VendrelCliMain);

bool IsFile(const std::string& path)
{
    return ::access(path.c_str(), F_OK) == 0;
}

}  // namespace

int RunFullFrontEnd(int argc, char** argv, bool inputOpen)
{
    const std::string folder = ProgramFolder();
    std::string path = folder + "/" VENDREL_CLI_LIBRARY_FILE;
    if (!IsFile(path))
        path = folder + "/" VENDREL_CLI_LIBRARY_FROM_PROGRAM "/" VENDREL_CLI_LIBRARY_FILE;
    TSharedLibrary library(path);
    TCliMain cliMain = nullptr;
    if (folder.empty() || !FindFunction(library, cliMain, VENDREL_CLI_MAIN_NAME)) {
        std::fprintf(stderr, "vendrel-cli: cannot load %s (%s)\n", path.c_str(), library.LastError().c_str());
        return 2;
    }
    return cliMain(argc, argv, inputOpen);
}
