// The read of table `clients`: one SELECT of all its columns, every delivered
// row turned into a ClientsInfo record, every error of the read gathered into
// one CollectedError, and one statement report to the diagnostic log at the
// end. It sends nothing that writes, no transaction statement and no bound
// argument.
#ifndef QUILLOTRAX_SRC_CLIENT_READ_H_
#define QUILLOTRAX_SRC_CLIENT_READ_H_

#include <string>
#include <string_view>

#include "client_database.h"
#include "client_record.h"
#include "diagnostic_log.h"
#include "error.h"

namespace quillotrax {

// Appends `name` as a backtick-quoted identifier: each part between dots
// quoted on its own, a backtick within a part doubled. "clients" gives
// `clients`.
void AppendQuotedIdentifier(std::string_view name, std::string& out);

// The read's statement: SELECT * FROM `clients`.
std::string SelectAllStatement();

// Reads every row of `clients` into `list`, which has not been started.
//  - When the statement cannot start: `list` is not started; one error.
//  - Otherwise `list` is started, and gets one record per delivered row, in
//    delivery order, as soon as the row is read, also a row whose conversion
//    failed (with the fields it filled before the failing one). A failing
//    step ends the read after the rows before it; so does a row whose values
//    SQLite cannot hand out for lack of memory, which is then neither counted
//    nor added ("out of memory").
// The errors of the read (conversions in row order, then the one that ended
// it early) are returned and reported, with the row count and the elapsed
// time, through LogStatement for the call at `where`. The elapsed time is
// the read's own: the time `list` takes to add the records is left out.
CollectedError FindAllClients(const ClientDatabase& database, ClientSink& list,
                              SourcePosition where = SourcePosition::Current());

}  // namespace quillotrax

#endif  // QUILLOTRAX_SRC_CLIENT_READ_H_
