// quillotrax: writes every row of the backup server's table of clients to
// standard output as one compact JSON array.
//
// The run: open the database at its built-in path; when that fails, write
// "[]" and leave the list unset, else read every row of `clients` into it;
// then encode the list and write it. Database errors are reported as
// diagnostic entries on standard output and never change the exit status.
// Arguments are ignored.
#include <unistd.h>

#include <string_view>
#include <utility>

#include "src/block_text.h"
#include "src/client_database.h"
#include "src/client_read.h"
#include "src/client_record.h"
#include "src/fatal.h"
#include "src/json_text.h"
#include "src/output.h"

namespace {

constexpr std::string_view DatabasePath =
    "/usr/local/var/moravex/backup_server.db";

}  // namespace

int main() {
  using namespace quillotrax;
  if (!OpenClosedStandardDescriptors()) {
    constexpr std::string_view kMessage =
        "quillotrax: cannot open /dev/null for a closed standard descriptor\n";
    (void)write(STDERR_FILENO, kMessage.data(), kMessage.size());
    return 2;
  }
  InstallFatalFaultHandlers();

  const Result<ClientDatabase> database = OpenClientDatabase(DatabasePath);
  ClientList clients;
  if (!database.ok()) {
    (void)WriteOutput("[]");  // the open has reported why
  } else {
    (void)FindAllClients(database.value(), clients);
  }
  const BlockText json = EncodeClientList(std::move(clients));
  (void)WriteOutput(json.Pieces());
  // The process ends at once: the connection and the text are released by
  // its end, and nothing is closed first.
  _exit(0);
}
