// quillory-reference-service: a stand-in for the maker's web service (see README.md).
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>

#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "reference_service/admin_commands.h"
#include "reference_service/options.h"
#include "reference_service/reference_service.h"

int main(int argc, char** argv) {
  // Every file the service or a command makes (database, its -wal and -shm, the
  // journal, SQLite's temporary files) is its owner's alone.
  umask(077);
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && refsvc::IsAdminCommand(args[0])) return refsvc::RunAdminCommand(args, std::cin, std::cout, std::cerr);
  const refsvc::CommandLine commandLine = refsvc::ParseCommandLine(args);
  if (commandLine.showHelp) {
    std::cout << refsvc::UsageText();
    return 0;
  }
  if (!commandLine.error.empty()) {
    std::cerr << "quillory-reference-service: " << commandLine.error << "\n" << refsvc::UsageText();
    return 2;
  }

  // SIGINT and SIGTERM are taken by one thread with sigwait(): the server's stop is not
  // async-signal-safe, so it must not run inside a signal handler. Blocking them before
  // any thread exists makes every later thread inherit the mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  try {
    refsvc::ReferenceService service(commandLine.options);
    if (const auto& merged = service.SeedMerged()) {
      // Standard output carries only the "listening on" line that scripts wait for.
      std::cerr << "quillory-reference-service: seed " << commandLine.options.seedPath << " merged: "
                << merged->accountsAdded << " accounts added, " << merged->accountsUpdated
                << " kept with the seed's lists, " << merged->itemsAdded << " items added\n";
    }
    const int port = service.Bind();
    std::cout << "listening on " << commandLine.options.host << ":" << port << std::endl;

    std::thread signalWaiter([&service, &stopSignals] {
      int signal = 0;
      sigwait(&stopSignals, &signal);
      service.Stop();
    });
    service.Run();
    // Run() may also end without a signal; wake the waiter so that it can be joined.
    pthread_kill(signalWaiter.native_handle(), SIGTERM);
    signalWaiter.join();
  } catch (const std::exception& error) {
    std::cerr << "quillory-reference-service: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
